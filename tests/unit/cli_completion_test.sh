#!/usr/bin/env bash
# Every option that qarvel-cli's help lists for a command is one the bash completion offers
# for it, and the completion offers no option the program does not have; the values of the
# options that take a word from a list are the help's list; and a folder after --secrets-file
# is offered as a file name (a "/" after it, no space).
set -euo pipefail
cli=$1
completion=$(realpath "$2")
status=0
offered() {  # the completion's words after "command" in the given context
    COMP_WORDS=(qarvel-cli "$@" "-") COMP_CWORD=$(($# + 1))
    # shellcheck source=/dev/null
    source "$completion"
    COMP_WORDS[COMP_CWORD]=-
    _qarvel_cli
    printf '%s\n' "${COMPREPLY[@]}" | sort -u
}
options_of() { "$cli" "$@" --help | grep -oE '^ +(-[a-zA-Z],)?--?[a-zA-Z][a-z0-9-]*' | tr ',' '\n' | tr -d ' '; }
global=$(options_of)
for command in "" find status setup diagnose monitor history; do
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
# The words of --wan, --security and --ip-mode: the help's list, "{a,b,c}".
values_of() {
    COMP_WORDS=(qarvel-cli setup "$1" "") COMP_CWORD=3
    # shellcheck source=/dev/null
    source "$completion"
    _qarvel_cli
    printf '%s\n' "${COMPREPLY[@]}" | sort -u
}
for option in --wan --security --ip-mode; do
    listed=$("$cli" setup --help | grep -E "^ +$option " | grep -oE '\{[^}]*\}' | tr -d '{}' |
             tr ',' '\n' | sort -u)
    words=$(values_of "$option")
    if [[ -z $listed || $listed != "$words" ]]; then
        echo "qarvel-cli setup $option: the help lists ${listed//$'\n'/ }; completed: ${words//$'\n'/ }"
        status=1
    fi
done

# A folder is completed as a file name.
folder=$(mktemp -d)
mkdir "$folder/keys"
(
    cd "$folder"
    compopt() { [[ $* == *"-o filenames"* ]] && touch "$folder/asked-filenames"; }
    COMP_WORDS=(qarvel-cli --secrets-file ke) COMP_CWORD=2
    # shellcheck source=/dev/null
    source "$completion"
    _qarvel_cli
    [[ ${COMPREPLY[*]} == keys ]] || echo "--secrets-file ke: completed ${COMPREPLY[*]}"
)
if [[ ! -e $folder/asked-filenames ]]; then
    echo "--secrets-file: the completion does not ask for file-name handling (compopt -o filenames)"
    status=1
fi
rm -rf "$folder"
exit $status
