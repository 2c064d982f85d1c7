#!/usr/bin/env bash
# Every option that qarvel-cli's help lists for a command is one the bash completion offers
# for it, and the completion offers no option the program does not have.
set -euo pipefail
cli=$1
completion=$2
status=0
offered() {  # the completion's words after "command" in the given context
    COMP_WORDS=(qarvel-cli "$@" "-") COMP_CWORD=$(($# + 1))
    # shellcheck source=/dev/null
    source "$completion"
    COMP_WORDS[COMP_CWORD]=-
    _qarvel_cli
    printf '%s\n' "${COMPREPLY[@]}" | sort -u
}
options_of() { "$cli" "$@" --help | grep -oE '^ +(-[a-z],)?--?[a-z][a-z0-9-]*' | tr ',' '\n' | tr -d ' '; }
global=$(options_of)
for command in "" find status setup diagnose; do
    # A command takes its own options and the global ones.
    listed=$( (echo "$global"; [[ -z $command ]] || options_of "$command") | sort -u)
    words=$(offered $command)
    missing=$(comm -23 <(echo "$listed") <(echo "$words"))
    extra=$(comm -13 <(echo "$listed") <(echo "$words"))
    if [[ -n $missing || -n $extra ]]; then
        echo "qarvel-cli ${command:-(no command)}: not completed: ${missing//$'\n'/ }; unknown: ${extra//$'\n'/ }"
        status=1
    fi
done
exit $status
