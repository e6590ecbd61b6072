#!/usr/bin/env bash
# Keeps the layers and the seam plain. The rules are CONTRIBUTING.md's ("The
# layers", "The seam's rules", "Texts and logs"), which point to why each
# holds; each is one Rule... function below, and
# tests/boundary/include-samples.txt holds a sample breach of each.
#
# Each rule judges the includes as they are spelled in every file of the
# tree, and, given the core's sources as the compiler read them
# (tests/preprocess-core.sh, --compiled), the includes the compiler met and
# what each names: a header reached by a name the spelling hides, or an
# include that a condition drops, is judged as compiled.
#   check-includes.sh [--root <tree>] [--compiled <preprocessed folder>]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd -P)
compiled=
while [ $# -gt 0 ]; do
  case $1 in
    --root) root=$(cd "$2" && pwd -P); shift 2 ;;
    --compiled) compiled=$(cd "$2" && pwd -P); shift 2 ;;
    *) echo "usage: check-includes.sh [--root <tree>] [--compiled <preprocessed folder>]"; exit 2 ;;
  esac
done
cd "$root"
export LC_ALL=C
# The build's own files: the tracked ones in a work tree (a build folder holds
# CMake's), every one elsewhere.
if [ "$(git rev-parse --show-toplevel 2>/dev/null || true)" = "$root" ]; then
  build_files=$(git ls-files 'CMakeLists.txt' '*/CMakeLists.txt' '*.cmake')
else
  build_files=$(find . -name CMakeLists.txt -o -name '*.cmake' | sed 's|^\./||' | sort)
fi

HERE=$here ROOT=$root COMPILED=$compiled BUILD_FILES=$build_files perl -I"$here" - <<'PERL'
use strict;
use warnings;
use Cwd qw(realpath);
use File::Basename qw(dirname);
use File::Find;
use CompiledUnits;
use SourceText;

my $root = $ENV{ROOT};
# The host library's folder and the core's.
my @folders = do {
  open(my $in, "<", "$ENV{HERE}/boundary/core-folders.txt") or die "core-folders.txt: $!\n";
  grep { length && !/^#/ } map { s/\s+$//r } <$in>;
};
my $host = "host";
my @core = grep { $_ ne $host } @folders;
# The folders each core folder may include from, besides its own and the
# platform's declarations.
my %below = (
  common      => [qw(host)],
  context     => [qw(common host)],
  job         => [qw(common host)],
  contexts    => [qw(context common host)],
  agentshared => [qw(contexts context job common host)],
  agent       => [qw(agentshared contexts context job common host)],
  legacy      => [qw(agentshared contexts context job common host)],
);
my $rawRule = "common/RawEventArguments.h";
my $eventHeader = qr{^platform/event/(?:EvEvent|ArgumentInfo)\.h$};

my $status = 0;
my %said;
sub Refuse {
  my ($line) = @_;
  print "$line\n" unless $said{$line}++;
  $status = 1;
}

sub CoreFolder { $_[0] =~ m{^(@{[join "|", @core]})/} ? $1 : undef }
sub IsCore { defined CoreFolder($_[0]) }
sub IsHost { $_[0] =~ m{^\Q$host\E/} }
sub Folder { IsHost($_[0]) ? $host : CoreFolder($_[0]) }
# The core or the host library beneath it: what the checks judge as the library.
sub IsOurs { IsCore($_[0]) || IsHost($_[0]) }
# Machinery of the stand-ins: the simulated server and every standin/ folder.
sub IsMachinery { $_[0] =~ m{^platform/(?:sim/|(?:.+/)?standin/)} }
sub IsDeclaration { $_[0] =~ m{^platform/.+\.h$} && !IsMachinery($_[0]) }
sub IsSim { $_[0] =~ m{^platform/sim/} }
sub IsStandin { $_[0] =~ m{^platform/} && !IsSim($_[0]) && !IsDeclaration($_[0]) }

sub Files {
  my @folders = grep { -d } @_;
  my @files;
  find({ wanted => sub { push @files, $File::Find::name if -f && /\.(?:cpp|h)$/ }, no_chdir => 1 }, @folders) if @folders;
  return sort @files;
}
sub Lines {
  my ($file) = @_;
  open(my $in, "<", $file) or die "$file: $!\n";
  my @lines = <$in>;
  close $in;
  chomp @lines;
  return @lines;
}
# A file as the compiler reads it: its directives where it finds them, its
# text with comments and literals blanked (SourceText::Scan).
my %scanned;
sub Scanned {
  my ($file) = @_;
  return $scanned{$file} //= do {
    open(my $in, "<", $file) or die "$file: $!\n";
    SourceText::Scan(do { local $/; <$in> });
  };
}
sub InTree {
  my ($path) = @_;
  my $real = realpath($path) // return undef;
  return $real =~ m{^\Q$root\E/(.+)$} ? $1 : undef;
}

# Every include: {from, line, word, kind (`"`, `<`, or `macro` for a computed
# one), name, to (the tree file it names; undef for the system's), view}.
my @edges;

# As spelled: in every file of the core and the platform, and in every file
# of the tree those include, whatever its name. A quoted name is looked for
# beside its file first, as the compiler does, then from the root and from
# platform/ (the core's include path). A directive is one the compiler reads:
# however it is spelled (`%:`, a comment or a backslash-newline in it), and
# never in a comment or a literal.
my %spelled;
my @pending = (Files(@folders), Files("platform"));
while (defined(my $file = shift @pending)) {
  next if $spelled{$file}++;
  for my $directive (@{ Scanned($file)->{directives} }) {
    next unless $directive->{name} =~ /^(?:include|include_next|import)$/;
    my ($word, $at, $rest) = ($directive->{name}, $directive->{line}, $directive->{rest} =~ s/^\s+//r);
    my ($kind, $name);
    if ($rest =~ /^"([^"]*)"/) {
      ($kind, $name) = ('"', $1);
    } elsif ($rest =~ /^<([^>]*)>/) {
      ($kind, $name) = ('<', $1);
    } else {
      ($kind, $name) = ("macro", $rest =~ s/\s+$//r);
    }
    my $to;
    if ($kind ne "macro") {
      my @folders = $kind eq '"' ? (dirname($file), ".", "platform") : (".", "platform");
      for my $folder ($name =~ m{^/} ? ("") : @folders) {
        my $path = $folder eq "" ? $name : "$folder/$name";
        next unless -f $path;
        $to = InTree($path);
        last;
      }
    }
    push @edges, { view => "spelled", from => $file, line => $at, word => $word, kind => $kind, name => $name, to => $to };
    push @pending, $to if defined $to && !$spelled{$to};
  }
}

# As compiled: the includes each core source met, the files it read, and the
# order in which it read the event classes, their deleted operators and the
# core's `<<`.
my (@units, %entered);
if ($ENV{COMPILED} ne "") {
  CompiledUnits::Each($ENV{COMPILED}, sub {
    my ($unit, $items) = @_;
    my @order;
    for my $item (@$items) {
      my ($what, @rest) = @$item;
      $entered{ $rest[0] } = 1 if $what eq "enter" && $rest[0] !~ m{^[/<]};
      if ($what eq "include") {
        my ($from, $line, $kind, $name, $to) = @rest;
        push @edges, { view => "compiled", unit => $unit->{source}, from => $from, line => $line, word => "include",
                       kind => $kind, name => $name, to => $to };
      } elsif ($what eq "enter") {
        push @order, [ "enter", $rest[0] ] if $rest[0] =~ $eventHeader;
      } elsif ($rest[0] eq $rawRule || $rest[0] !~ m{^(?:/|<|platform/)}) {
        push @order, [ "text", @rest ];
      }
    }
    push @units, { source => $unit->{source}, order => \@order };
  });
}

sub At {
  my ($edge) = @_;
  return "$edge->{from}:$edge->{line}: $edge->{name}";
}

# ---- The rules, one each.

# An include names its file plainly, by the path a reader finds it at.
sub RulePlainNames {
  for my $edge (@edges) {
    next unless IsOurs($edge->{from}) || $edge->{from} =~ m{^platform/};
    if ($edge->{word} ne "include") {
      Refuse("an include that searches another path (#$edge->{word}): " . At($edge));
    } elsif ($edge->{kind} eq "macro") {
      Refuse("a computed include (a macro names the header): " . At($edge));
    } elsif (!defined $edge->{to}) {
      next;
    } elsif ($edge->{kind} eq "<") {
      Refuse("a header of the tree included with angle brackets: " . At($edge));
    } elsif ($edge->{name} ne ($edge->{to} =~ s{^platform/}{}r)) {
      Refuse(($edge->{name} =~ m{(?:^|/)\.\.?(?:/|$)} ? "an include names its file by a relative path"
                                                        : "an include names its file by another path than its own")
             . ": " . At($edge));
    }
  }
}

# The core includes its own headers, the host library's and the platform's
# declarations.
sub RuleCoreReadsDeclarations {
  for my $edge (@edges) {
    next unless IsCore($edge->{from}) && $edge->{kind} ne "macro";
    my $to = $edge->{to};
    if (defined $to ? !IsOurs($to) && !IsDeclaration($to) && !IsMachinery($to) : $edge->{kind} eq '"') {
      Refuse("core includes neither its own header nor a declaration: " . At($edge));
    } elsif (defined $to && IsMachinery($to)) {
      Refuse("core includes stand-in machinery: " . At($edge));
    }
  }
}

sub RuleLayers {
  for my $edge (@edges) {
    my $from = CoreFolder($edge->{from});
    my $to = defined $edge->{to} ? Folder($edge->{to}) : undef;
    next unless defined $from && defined $to && $from ne $to;
    next if grep { $_ eq $to } @{ $below{$from} };
    Refuse("$from/ includes a layer above or beside it: " . At($edge));
  }
}

# The host library stands beneath the core and the platform: it includes
# nothing of either, nor anything else of the tree.
sub RuleHostLibraryBelowAll {
  for my $edge (@edges) {
    next unless IsHost($edge->{from}) && defined $edge->{to} && !IsHost($edge->{to});
    Refuse("the host library includes a file outside it: " . At($edge));
  }
}

# Within it, the host services stand below the file helpers built on them:
# host/ includes nothing of host/files/.
sub RuleHostServicesBelowHelpers {
  for my $edge (@edges) {
    next unless IsHost($edge->{from}) && $edge->{from} !~ m{^\Q$host\E/files/} && defined $edge->{to};
    next unless $edge->{to} =~ m{^\Q$host\E/files/};
    Refuse("the host services include a file helper above them: " . At($edge));
  }
}

sub RuleDeclarations {
  for my $edge (@edges) {
    next unless IsDeclaration($edge->{from}) && defined $edge->{to};
    if (IsMachinery($edge->{to})) {
      Refuse("declaration includes stand-in machinery: " . At($edge));
    } elsif (IsOurs($edge->{to})) {
      Refuse("declaration includes a header of the core or the host library: " . At($edge));
    }
  }
  # Code only: a comment may say what the stand-in does (a comment and a
  # literal where the compiler finds them: `"http://"` starts neither).
  for my $file (grep { IsDeclaration($_) } Files("platform")) {
    my @lines = Lines($file);
    my @code = split /\n/, Scanned($file)->{plain};
    for my $n (0 .. $#lines) {
      next unless ($code[$n] // "") =~ /(?:^|[^A-Za-z0-9_])(?:sim::|namespace[ \t]+sim(?:[^A-Za-z0-9_]|$)|Sim[A-Z])/;
      Refuse("declaration names the simulated server: $file:" . ($n + 1) . ": $lines[$n]");
    }
  }
}

sub RuleSimulatedServer {
  for my $edge (@edges) {
    next unless IsSim($edge->{from}) && defined $edge->{to};
    if (IsOurs($edge->{to})) {
      Refuse("simulated server includes a header of the core or the host library: " . At($edge));
    } elsif (IsMachinery($edge->{to}) && !IsSim($edge->{to})) {
      Refuse("simulated server includes a stand-in's header: " . At($edge));
    }
  }
}

# The stand-ins stand on the host library, never on the core.
sub RuleStandins {
  for my $edge (@edges) {
    next unless IsStandin($edge->{from}) && defined $edge->{to} && IsCore($edge->{to});
    Refuse("stand-in includes a core header: " . At($edge));
  }
}

sub RuleCallNames {
  for my $file (Files(@folders, qw(platform tests bench tools))) {
    next if $file eq "platform/sim/CallNames.h";
    my @lines = Lines($file);
    for my $n (0 .. $#lines) {
      next unless $lines[$n] =~ /\bCallName( +[A-Za-z_][A-Za-z0-9_]*)? *[({] *"|SIM_(FREE_)?CALL\(/;
      Refuse("call name made outside sim/CallNames.h: $file:" . ($n + 1) . ":$lines[$n]");
    }
  }
}

# A macro of common/ expands in its caller's file, where no include shows what
# it names: a name it uses (but a member of an argument) must be declared in
# common/, the host library or the platform's declarations, never only in a
# folder above.
sub RuleCommonMacros {
  my (%low, %high);
  # The names a header declares at its top: namespaces, types, aliases and
  # free functions (a declaration that starts its line).
  my $declared = sub {
    my ($file, $into, $folder) = @_;
    for my $line (split /\n/, Scanned($file)->{plain}) {
      $into->{$1} //= $folder while $line =~ /\b(?:namespace|class|struct|enum(?:\s+class)?|using)\s+(\w+)/g;
      $into->{$1} //= $folder if $line =~ /^typedef\b.*\b(\w+)\s*;/;
      $into->{$1} //= $folder if $line =~ /^(?!return\b|#)[A-Za-z_][\w:<>,\s\*&]*?\b(\w+)\s*\(/;
    }
  };
  $declared->($_, \%low, "common") for grep { /\.h$/ && !IsMachinery($_) } Files("common", $host, "platform");
  for my $folder (grep { $_ ne "common" } @core) {
    $declared->($_, \%high, $folder) for grep { /\.h$/ } Files($folder);
  }
  for my $file (Files("common")) {
    for my $directive (@{ Scanned($file)->{directives} }) {
      next unless $directive->{name} eq "define" && $directive->{rest} =~ /^\s+(\w+)(?:\(([^)]*)\))?(.*)$/s;
      my ($macro, $parameters, $body) = ($1, $2 // "", $3);
      my %parameter = map { s/\s//gr => 1 } split /,/, $parameters;
      $body =~ s/"(?:[^"\\]|\\.)*"/""/g;
      $body =~ s/(?:\.|->)\s*\w+//g;
      my %seen;
      for my $name ($body =~ /\b([A-Za-z_]\w*)\b/g) {
        next if $parameter{$name} || $seen{$name}++ || exists $low{$name} || !exists $high{$name};
        Refuse("a macro of common/ names a symbol of a higher folder: $file: $macro names $name of $high{$name}/");
      }
    }
  }
}

# Where the event classes come in, the deleted `<<` of RawEventArguments.h
# comes in beside them (its own class, the event message, included).
# The platform's files that bring the event classes, through the platform's
# own includes.
my %bringsEvents;
{
  my @platformIncludes = grep { $_->{from} =~ m{^platform/} && defined $_->{to} && $_->{to} =~ m{^platform/} } @edges;
  $bringsEvents{$_} = 1 for grep { $_ =~ $eventHeader } map { $_->{to} } @platformIncludes;
  my $grew = 1;
  while ($grew) {
    $grew = 0;
    for my $edge (@platformIncludes) {
      next if $bringsEvents{ $edge->{from} } || !$bringsEvents{ $edge->{to} };
      $bringsEvents{ $edge->{from} } = $grew = 1;
    }
  }
}
sub BringsEvents { $_[0] =~ $eventHeader || $bringsEvents{ $_[0] } }

# Each file, in each view (and each source that compiled it), includes the
# rule beside a header that brings the event classes.
sub RuleEventRuleBeside {
  my %groups;
  for my $edge (@edges) {
    next unless IsCore($edge->{from}) && $edge->{from} ne $rawRule;
    push @{ $groups{ join "\t", $edge->{view}, $edge->{unit} // "", $edge->{from} } }, $edge;
  }
  for my $key (sort keys %groups) {
    my @includes = @{ $groups{$key} };
    next if grep { ($_->{to} // "") eq $rawRule } @includes;
    for my $edge (@includes) {
      next unless defined $edge->{to} && $edge->{to} =~ m{^platform/} && BringsEvents($edge->{to});
      Refuse("$edge->{from} includes $edge->{name}, which brings the event classes, without $rawRule");
      last;
    }
  }
}

# As compiled, a source reads the deleted operators before any `<<` of the
# core that follows the event classes: the overloads a `<<` is judged
# against are those declared before it. They count once all of them are
# read as written: a macro that renames what they take, or a condition that
# drops them, leaves the class's own `<<` alone.
sub RuleEventRuleFirst {
  my %written = map { s/\s+//gr => 1 } grep { /=\s*delete\b/ } Lines($rawRule);
  Refuse("$rawRule declares no deleted operator") unless %written;
  for my $unit (@units) {
    my ($events, $deleted, %read) = (undef, 0);
    my @early;
    for my $step (@{ $unit->{order} }) {
      my ($what, $file, $line, $text, $open) = @$step;
      if ($what eq "enter") {
        $events //= $file;
      } elsif ($file eq $rawRule) {
        $read{ $text =~ s/\s+//gr } = 1;
        $deleted ||= !grep { !$read{$_} } keys %written;
      } elsif (defined $events && !$deleted) {
        my (undef, $code) = SourceText::Row($text, $open, 1);
        push @early, "$file:$line: $text" if $code =~ /<<(?!=)/;
      }
    }
    next unless defined $events;
    if (!$deleted) {
      Refuse("$unit->{source} reads the event classes ($events) without the deleted operators of $rawRule");
    } else {
      Refuse("`<<` before the deleted operators of $rawRule are read ($unit->{source} read $events): $_") for @early;
    }
  }
}

# Line control (`#line`, or a line marker written as the preprocessor writes
# one, `# 12 "file" 1`) tells the compiler that what follows stands at
# another line or in another file, and the checks that judge what it read
# then judge it there: a call or an include put under a system header's name
# is not judged, and one put under the rule header's counts as the rule's. No
# file of the core or the host library, of any name, writes it, however it
# is spelled (blanks or a comment after the `#`, `%:` for it, a
# backslash-newline within) and wherever it stands, a skipped group included.
sub RuleNoLineControl {
  my %files = map { $_ => 1 } grep { IsOurs($_) && -f } keys %spelled, keys %entered;
  for my $file (sort keys %files) {
    for my $directive (@{ Scanned($file)->{directives} }) {
      next unless $directive->{name} eq "line" || $directive->{name} =~ /^[0-9]/;
      my $read = ($directive->{name} =~ /^[0-9]/ ? " " : "") . "$directive->{name}$directive->{rest}";
      Refuse("line control in a core file: $file:$directive->{line}: #" . ($read =~ s/\s+$//r));
    }
  }
}

# A header forced in front of every source by the build would reach the host
# library unseen, and hide from a reader what a file is compiled with: each
# file names what it includes.
sub RuleNoForcedHeader {
  for my $file (grep { length } split /\n/, $ENV{BUILD_FILES}) {
    my @lines = Lines($file);
    for my $n (0 .. $#lines) {
      next unless $lines[$n] =~ /(?:^|[^A-Za-z0-9_-])-include(?:[^A-Za-z0-9_-]|$)/;
      Refuse("a header forced in front of sources by the build: $file:" . ($n + 1) . ":$lines[$n]");
    }
  }
}

RulePlainNames();
RuleCoreReadsDeclarations();
RuleLayers();
RuleHostLibraryBelowAll();
RuleHostServicesBelowHelpers();
RuleDeclarations();
RuleSimulatedServer();
RuleStandins();
RuleCallNames();
RuleCommonMacros();
RuleEventRuleBeside();
RuleEventRuleFirst();
RuleNoForcedHeader();
RuleNoLineControl();

if ($status == 0) {
  print $ENV{COMPILED} ne "" ? "includes ok, as spelled and as compiled\n"
                             : "includes ok as spelled (--compiled judges them as compiled too)\n";
}
exit $status;
PERL
