# The names each C++ file given keeps to itself: what it declares directly in
# an anonymous namespace (types, unscoped enumerators, aliases, variables,
# functions with their parameter types) and what it declares static outside
# any namespace. One line each: "<name>\t<file>\t<target>", the target
# only for an alias ("=" and what it names). Macro calls (names in
# capitals, as TEST_F) declare nothing here. Used by check-test-names.sh.

function flush_file() {
    if (file != "")
        scan(strip(text), file)
    text = ""
}

FNR == 1 { flush_file(); file = FILENAME; continued = 0 }
{
    # Preprocessor lines, with their continuations, declare nothing here.
    if (continued || $0 ~ /^[ \t]*#/) {
        continued = ($0 ~ /\\$/)
        text = text "\n"
        next
    }
    text = text $0 "\n"
}
END { flush_file() }

# The text without comments, and with every string and character literal empty.
function strip(s,    out, i, n, c, d, j, delim, close_at) {
    out = ""
    n = length(s)
    i = 1
    while (i <= n) {
        c = substr(s, i, 1)
        d = substr(s, i, 2)
        if (d == "//") {
            while (i <= n && substr(s, i, 1) != "\n")
                i++
            continue
        }
        if (d == "/*") {
            j = index(substr(s, i + 2), "*/")
            i = (j == 0) ? n + 1 : i + 2 + j + 1
            out = out " "
            continue
        }
        if (d == "R\"" && substr(s, i - 1, 1) !~ /[A-Za-z0-9_]/) {
            j = index(substr(s, i + 2), "(")
            delim = substr(s, i + 2, j - 1)
            close_at = index(substr(s, i + 2 + j), ")" delim "\"")
            i = (close_at == 0) ? n + 1 : i + 2 + j + close_at + length(delim) + 1
            out = out "\"\""
            continue
        }
        if (c == "\"" || (c == "'" && substr(s, i - 1, 1) !~ /[0-9A-Fa-f]/)) {
            i++
            while (i <= n && substr(s, i, 1) != c) {
                if (substr(s, i, 1) == "\\")
                    i++
                i++
            }
            i++
            out = out c c
            continue
        }
        out = out c
        i++
    }
    return out
}

function trim(s) {
    gsub(/^[ \t\n]+|[ \t\n]+$/, "", s)
    return s
}

function emit(name, target,    base) {
    base = name
    sub(/\(.*$/, "", base)
    if (base != "" && base !~ /^[A-Z_][A-Z0-9_]*$/ && base !~ /^(static_assert|operator)$/)
        print name "\t" file "\t" target
}

# An alias may be declared again for what it already names: its target
# tells a repeat from a clash.
function alias_target(s) {
    gsub(/[ \t\n]+/, " ", s)
    return "=" trim(s)
}

# The last identifier of a text (before any array bounds).
function last_identifier(s) {
    sub(/(\[[^]]*\][ \t\n]*)+$/, "", s)
    s = trim(s)
    if (match(s, /[A-Za-z_][A-Za-z0-9_]*$/))
        return substr(s, RSTART, RLENGTH)
    return ""
}

# Where the first character of `chars` stands in s outside (), <>, {} and [];
# 0 when nowhere.
function top_level(s, chars,    i, n, c, depth) {
    n = length(s)
    depth = 0
    for (i = 1; i <= n; i++) {
        c = substr(s, i, 1)
        if (depth == 0 && index(chars, c))
            return i
        if (c == "(" || c == "<" || c == "[" || c == "{")
            depth++
        else if ((c == ")" || c == ">" || c == "]" || c == "}") && depth > 0)
            depth--
    }
    return 0
}

# A parameter list as its types: names and default values left out.
function parameter_types(list,    out, rest, at, param, name) {
    out = ""
    rest = list
    while (trim(rest) != "") {
        at = top_level(rest, ",")
        param = at ? substr(rest, 1, at - 1) : rest
        rest = at ? substr(rest, at + 1) : ""
        at = top_level(param, "=")
        if (at)
            param = substr(param, 1, at - 1)
        gsub(/[&*]/, " & ", param)
        gsub(/[ \t\n]+/, " ", param)
        param = trim(param)
        name = last_identifier(param)
        if (name != "" && param != name && name !~ /^(int|long|short|char|double|float|bool|unsigned|signed|const|void|auto)$/)
            param = trim(substr(param, 1, length(param) - length(name)))
        out = out (out == "" ? "" : ",") param
    }
    return out
}

# A function's name and parameter types, from its declaration up to the body.
function function_key(stmt,    open, depth, i, n, c) {
    open = top_level(stmt, "(")
    n = length(stmt)
    depth = 0
    for (i = open; i <= n; i++) {
        c = substr(stmt, i, 1)
        if (c == "(")
            depth++
        else if (c == ")" && --depth == 0)
            break
    }
    return last_identifier(substr(stmt, 1, open - 1)) "(" parameter_types(substr(stmt, open + 1, i - open - 1)) ")"
}

function type_name(stmt,    head) {
    head = stmt
    sub(/[:].*$/, "", head)
    sub(/[ \t\n]+final[ \t\n]*$/, "", head)
    return last_identifier(head)
}

# A declaration that ends at ';' (or an initializer's '{'): what it names.
function declare(stmt,    head) {
    stmt = trim(stmt)
    if (stmt == "" || stmt ~ /^using[ \t\n]+namespace[ \t\n]/ || stmt ~ /^(friend|template)[ \t\n]/)
        return
    if (stmt ~ /^using[ \t\n]/ || stmt ~ /^namespace[ \t\n]/) {
        if (match(stmt, /^(using|namespace)[ \t\n]+[A-Za-z_][A-Za-z0-9_]*[ \t\n]*=/)) {
            head = RLENGTH
            emit(last_identifier(substr(stmt, 1, head - 1)), alias_target(substr(stmt, head + 1)))
        }
        return
    }
    if (stmt ~ /^(class|struct|union|enum)[ \t\n]/ && top_level(stmt, "(=") == 0)
        return  # a type named ahead of its definition
    if (stmt ~ /^typedef[ \t\n]/) {
        if (match(stmt, /\([ \t\n]*\*[ \t\n]*[A-Za-z_][A-Za-z0-9_]*/))
            emit(last_identifier(substr(stmt, RSTART, RLENGTH)), alias_target(stmt))
        else
            emit(last_identifier(stmt), alias_target(substr(stmt, 8, length(stmt) - 7 - length(last_identifier(stmt)))))
        return
    }
    if (top_level(stmt, "=") == 0 && top_level(stmt, "(") > 0) {
        emit(function_key(stmt))
        return
    }
    if (top_level(stmt, "="))
        stmt = substr(stmt, 1, top_level(stmt, "=") - 1)
    emit(last_identifier(stmt))
}

# The enumerators of an unscoped enumeration's body.
function enumerators(body,    rest, at, item) {
    rest = body
    while (trim(rest) != "") {
        at = top_level(rest, ",")
        item = at ? substr(rest, 1, at - 1) : rest
        rest = at ? substr(rest, at + 1) : ""
        if (top_level(item, "="))
            item = substr(item, 1, top_level(item, "=") - 1)
        emit(trim(item))
    }
}

function scan(s, name,    n, i, c, depth, kind, stmt, parens, top, local, start, closed) {
    n = length(s)
    depth = 0
    stmt = ""
    parens = 0
    for (i = 1; i <= n; i++) {
        c = substr(s, i, 1)
        top = depth == 0 ? "global" : kind[depth]
        # Only a namespace's own declarations are read; bodies are skipped.
        if (top != "global" && top != "anon" && top != "named") {
            if (c == "{")
                kind[++depth] = "skip"
            else if (c == "}") {
                if (kind[depth] == "enum")
                    enumerators(substr(s, start[depth], i - start[depth]))
                closed = kind[depth--]
                top = depth == 0 ? "global" : kind[depth]
                # What follows a type's or an initializer's braces belongs to
                # a declaration already read, or to one this reader leaves.
                if (top == "global" || top == "anon" || top == "named")
                    stmt = closed == "body" ? "" : " ..."
            }
            continue
        }
        local = top == "anon" || (top == "global" && trim(stmt) ~ /^static[ \t\n]/)
        if (c == "(")
            parens++
        else if (c == ")")
            parens--
        if (c == ";" && parens == 0) {
            if (local && stmt !~ /^ \.\.\./)
                declare(stmt)
            stmt = ""
        } else if (c == "{" && parens == 0) {
            stmt = trim(stmt)
            if (stmt ~ /^(inline[ \t\n]+)?namespace([ \t\n]|$)/) {
                kind[++depth] = (stmt ~ /^(inline[ \t\n]+)?namespace$/) ? "anon" : "named"
            } else if (stmt ~ /^ ?\.\.\./ || stmt == "" || stmt ~ /^extern[ \t\n]/) {
                kind[++depth] = stmt ~ /^extern[ \t\n]/ ? "named" : "skip"
            } else if (match(stmt, /(^|[ \t\n])(class|struct|union|enum)([ \t\n]|$)/) && top_level(stmt, "(=") == 0) {
                if (local)
                    emit(type_name(stmt))
                kind[++depth] = (local && stmt ~ /(^|[ \t\n])enum[ \t\n]/ && stmt !~ /enum[ \t\n]+(class|struct)[ \t\n]/) ? "enum" : "type"
                start[depth] = i + 1
            } else if (top_level(stmt, "=") == 0 && top_level(stmt, "(") > 0) {
                if (local)
                    emit(function_key(stmt))
                kind[++depth] = "body"
            } else {
                if (local)
                    declare(stmt)
                kind[++depth] = "init"
            }
            stmt = ""
        } else if (c == "}" && parens == 0) {
            depth--
            stmt = ""
        } else {
            stmt = stmt c
        }
    }
}
