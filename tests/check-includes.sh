#!/usr/bin/env bash
# Keeps the layers and the seam plain:
# - each core folder includes only its own headers and those of the layers
#   below it: legacy/ and agent/ (the two agent classes) above agentshared/
#   (what both share), above contexts/, above context/ and job/, above common/;
#   within common/, the host services (common/host/) include no other of its
#   helpers, so the file helpers (common/files/) stand above them;
# - the core includes only its own headers and the platform's declaration
#   headers (platform/<lib>/*.h), never the simulated server (sim/) nor a
#   stand-in's machinery (standin/), so it builds against any implementation;
# - a declaration header includes no sim/ or standin/ header and names no type
#   of the simulated server, so the declarations hold without the stand-ins;
# - a declaration header includes no core header: the product's headers were
#   built without ours, so a record its interface passes is declared with it;
# - the simulated server (platform/sim/) includes no core header either: it
#   plays the product's servers, which speak only the product's records;
# - a stand-in includes of the core only the host services (common/host/),
#   which stay when the product's libraries go in (and share a helper, such
#   as the file lock, header-only, so nothing of the core is linked);
# - nor a stand-in's header (standin/): the stand-ins record into the server,
#   never the other way; it may include a declaration header for a record
#   type, but calls nothing of the stand-ins (its library links with
#   --no-undefined, and not with them);
# - call names are made only in platform/sim/CallNames.h, so every other file
#   names a call through its constant;
# - a macro of common/ names nothing declared only in a folder above it: it
#   expands in its caller's file, where no include shows what it reaches;
# - a core file that includes a declaration of an event object or an
#   argument list (the event headers, the job clients, which are event
#   objects) includes common/RawEventArguments.h beside it, so that `<<` into
#   an event does not compile there; the host services and the file helpers
#   reach no such declaration at all, and the build forces no header in
#   front of a source.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
status=0
core=(common context contexts job agentshared agent legacy)
existing=()
for dir in "${core[@]}"; do
  [ -d "$dir" ] && existing+=("$dir")
done

# Machinery of the stand-ins: the simulated server and every standin/ folder.
is_machinery() { [[ $1 == sim/* || $1 == */standin/* ]]; }
is_core_path() {
  local dir
  for dir in "${core[@]}"; do
    [[ $1 == "$dir"/* ]] && return 0
  done
  return 1
}

# Every quoted include of a file, as "file:line:path".
quoted_includes() {
  grep -nHE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+"' "$@" \
    | sed -E 's/^([^:]+:[0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1:\2/' || true
}

if [ ${#existing[@]} -gt 0 ]; then
  while IFS= read -r hit; do
    [ -n "$hit" ] || continue
    path=${hit##*:}
    where=${hit%:*}
    if [[ $path == *..* ]]; then
      echo "core includes by a relative path: $where: $path"; status=1
    elif is_core_path "$path" && [ -f "$path" ]; then
      :
    elif [ -f "platform/$path" ] && is_machinery "$path"; then
      echo "core includes stand-in machinery: $where: $path"; status=1
    elif [ -f "platform/$path" ]; then
      :
    else
      echo "core includes neither its own header nor a declaration: $where: $path"; status=1
    fi
  done < <(quoted_includes $(find "${existing[@]}" -name '*.cpp' -o -name '*.h'))
fi

# The folders each core folder may include from, besides its own and the
# platform's declarations.
declare -A below=(
  [common]=""
  [context]="common"
  [job]="common"
  [contexts]="context common"
  [agentshared]="contexts context job common"
  [agent]="agentshared contexts context job common"
  [legacy]="agentshared contexts context job common"
)
for dir in "${existing[@]}"; do
  while IFS= read -r hit; do
    [ -n "$hit" ] || continue
    path=${hit##*:}
    to=${path%%/*}
    [[ $path == */* ]] && is_core_path "$path" || continue
    [ "$to" = "$dir" ] && continue
    [[ " ${below[$dir]} " == *" $to "* ]] && continue
    echo "$dir/ includes a layer above or beside it: ${hit%:*}: $path"; status=1
  done < <(quoted_includes $(find "$dir" -name '*.cpp' -o -name '*.h'))
done

# The host services stand below the file helpers built on them: common/host/
# includes nothing else of common/.
while IFS= read -r hit; do
  [ -n "$hit" ] || continue
  path=${hit##*:}
  [[ $path == common/* && $path != common/host/* ]] || continue
  echo "common/host/ includes a helper above it: ${hit%:*}: $path"; status=1
done < <(quoted_includes $(find common/host -name '*.cpp' -o -name '*.h'))

declarations=()
while IFS= read -r header; do
  declarations+=("$header")
done < <(find platform -name '*.h' -not -path 'platform/sim/*' -not -path '*/standin/*' | sort)
if [ ${#declarations[@]} -gt 0 ]; then
  while IFS= read -r hit; do
    [ -n "$hit" ] || continue
    path=${hit##*:}
    if [[ $path == *..* ]] || is_machinery "$path"; then
      echo "declaration includes stand-in machinery: ${hit%:*}: $path"; status=1
    elif is_core_path "$path"; then
      echo "declaration includes a core header: ${hit%:*}: $path"; status=1
    fi
  done < <(quoted_includes "${declarations[@]}")
  # Code only: a comment may say what the stand-in does.
  while IFS= read -r hit; do
    echo "declaration names the simulated server: $hit"; status=1
  done < <(awk '{ code = $0; sub(/\/\/.*/, "", code) }
                code ~ /(^|[^A-Za-z0-9_])(sim::|namespace[ \t]+sim([^A-Za-z0-9_]|$)|Sim[A-Z])/ { print FILENAME ":" FNR ": " $0 }' \
             "${declarations[@]}")
fi

while IFS= read -r hit; do
  [ -n "$hit" ] || continue
  path=${hit##*:}
  if [[ $path == *..* ]] || is_core_path "$path"; then
    echo "simulated server includes a core header: ${hit%:*}: $path"; status=1
  elif [[ $path == */standin/* ]]; then
    echo "simulated server includes a stand-in's header: ${hit%:*}: $path"; status=1
  fi
done < <(quoted_includes $(find platform/sim -name '*.cpp' -o -name '*.h'))

while IFS= read -r hit; do
  [ -n "$hit" ] || continue
  path=${hit##*:}
  if is_core_path "$path" && [[ $path != common/host/* ]]; then
    echo "stand-in includes a core header beyond the host services: ${hit%:*}: $path"; status=1
  fi
done < <(quoted_includes $(find platform -path platform/sim -prune -o \( -name '*.cpp' -o -name '*.h' \) -print))

while IFS= read -r hit; do
  echo "call name made outside sim/CallNames.h: $hit"; status=1
done < <(grep -rnE '\bCallName( +[A-Za-z_][A-Za-z0-9_]*)? *[({] *"|SIM_(FREE_)?CALL\(' --include='*.cpp' --include='*.h' \
           common context contexts job agentshared agent legacy platform tests bench tools 2>/dev/null \
         | grep -v '^platform/sim/CallNames.h:' || true)
# A macro of common/ expands in its caller's file, where no include shows what
# it names: a name it uses (but a member of an argument) must be declared in
# common/ or the platform's declarations, never only in a folder above.
while IFS= read -r hit; do
  echo "a macro of common/ names a symbol of a higher folder: $hit"; status=1
done < <(perl -e '
  my (%low, %high);
  # The names a header declares at its top: namespaces, types, aliases and
  # free functions (a declaration that starts its line).
  sub declared {
    my ($file, $into, $folder) = @_;
    open(my $in, "<", $file) or die "$file: $!\n";
    while (my $line = <$in>) {
      $line =~ s{//.*}{};
      $into->{$1} //= $folder while $line =~ /\b(?:namespace|class|struct|enum(?:\s+class)?|using)\s+(\w+)/g;
      $into->{$1} //= $folder if $line =~ /^typedef\b.*\b(\w+)\s*;/;
      $into->{$1} //= $folder if $line =~ /^(?!return\b|#)[A-Za-z_][\w:<>,\s\*&]*?\b(\w+)\s*\(/;
    }
    close $in;
  }
  my @core = qw(context contexts job agentshared agent legacy);
  for my $file (split /\n/, `git ls-files "common/*.h" "platform/*.h"`) {
    next if $file =~ m{^platform/(sim/|.*/standin/)};
    declared($file, \%low, "common");
  }
  for my $folder (@core) {
    declared($_, \%high, $folder) for split /\n/, `git ls-files "$folder/*.h"`;
  }
  for my $file (split /\n/, `git ls-files "common/*.h" "common/*.cpp"`) {
    open(my $in, "<", $file) or die "$file: $!\n";
    my $text = do { local $/; <$in> };
    close $in;
    $text =~ s/\\\n/ /g;
    while ($text =~ /^[ \t]*#[ \t]*define[ \t]+(\w+)(?:\(([^)]*)\))?(.*)$/mg) {
      my ($macro, $parameters, $body) = ($1, $2 // "", $3);
      my %parameter = map { s/\s//gr => 1 } split /,/, $parameters;
      $body =~ s/"(?:[^"\\]|\\.)*"/""/g;
      $body =~ s/(?:\.|->)\s*\w+//g;
      my %seen;
      for my $name ($body =~ /\b([A-Za-z_]\w*)\b/g) {
        next if $parameter{$name} || $seen{$name}++ || exists $low{$name} || !exists $high{$name};
        print "$file: $macro names $name of $high{$name}/\n";
      }
    }
  }
')
# Where the event classes come in, the deleted `<<` of RawEventArguments.h
# comes in beside them (its own class, the event message, included); the
# host services and file helpers, meant to stay as they are when the
# product's libraries go in, reach none of them.
while IFS= read -r hit; do
  echo "$hit"; status=1
done < <(perl -e '
  my %includes;
  sub includes {
    my $file = shift;
    return @{ $includes{$file} } if $includes{$file};
    my @found;
    if (open(my $in, "<", $file)) {
      while (<$in>) { push @found, $1 if /^\s*#\s*include\s*"([^"]+)"/ }
      close $in;
    }
    $includes{$file} = \@found;
    return @found;
  }
  # The file a quoted include names: a core header, or a declaration.
  sub resolve { my $path = shift; -f $path ? $path : -f "platform/$path" ? "platform/$path" : undef }
  my %events;
  sub brings_events {
    my ($file, $seen) = @_;
    return $events{$file} if exists $events{$file};
    return 0 if $seen->{$file}++;
    my $brings = $file =~ m{^platform/event/(EvEvent|ArgumentInfo)\.h$} ? 1 : 0;
    for my $path (includes($file)) {
      my $to = resolve($path);
      $brings ||= $to && $to =~ m{^platform/} && brings_events($to, $seen);
    }
    return $events{$file} = $brings;
  }
  my $rule = "common/RawEventArguments.h";
  my @core = split /\n/, `git ls-files "common/*" "context/*" "contexts/*" "job/*" "agentshared/*" "agent/*" "legacy/*" | grep -E "\\.(cpp|h)\$"`;
  for my $file (@core) {
    next if $file eq $rule;
    my @paths = includes($file);
    next if grep { $_ eq $rule } @paths;
    for my $path (@paths) {
      my $to = resolve($path);
      next unless $to && $to =~ m{^platform/} && brings_events($to, {});
      print "$file includes $path, which brings the event classes, without $rule\n";
      last;
    }
  }
  for my $file (grep { m{^common/(host|files)/} } @core) {
    my @pending = ($file);
    my %seen;
    while (defined(my $at = shift @pending)) {
      next if $seen{$at}++;
      if ($at eq $rule || ($at =~ m{^platform/} && brings_events($at, {}))) {
        print "$file reaches the event library\x27s headers ($at)\n";
        last;
      }
      push @pending, grep { defined } map { resolve($_) } includes($at);
    }
  }
')
# A header forced in front of every source by the build would reach the host
# services and file helpers unseen, and hide from a reader what a file is
# compiled with: each file names what it includes.
while IFS= read -r hit; do
  echo "a header forced in front of sources by the build: $hit"; status=1
done < <(git ls-files 'CMakeLists.txt' '*/CMakeLists.txt' '*.cmake' | xargs grep -nE '(^|[^A-Za-z0-9_-])-include([^A-Za-z0-9_-]|$)' || true)
[ $status -eq 0 ] && echo "includes ok"
exit $status
