"""Nothing raw reaches an event: a core source that reads the event classes
reads the deleted `<<` of common/RawEventArguments.h beside them
(include_boundary), so a raw text, a number or an argument list handed to an
event object, a job client, an event message or an argument list with `<<`
does not compile, and what the compiler cannot refuse, `operator<<` named
outright, printf_calls refuses. Here both are judged together: a unit the
compiler refuses for a deleted or ambiguous `<<`, and a named one."""

import re

from rules import printf_calls


def Check(run):
    for unit in run.units:
        for error in unit["errors"]:
            if re.search(r"operator ?'?<<", error) and re.search(r"deleted|ambiguous", error):
                run.Refuse("%s: a raw argument handed to an event: %s" % (unit["source"], error))
    named = type(run)(run.root)
    named.units = run.units
    printf_calls.Check(named)
    for line in named.refused:
        if "operator<< named" in line:
            run.Refuse(line)
