# Sourced by the test scripts (tests/NAME/run.sh) for their one option:
#     . "$(dirname "${BASH_SOURCE[0]}")/../cliOption.sh" NAME "$@"
# takes --cli PATH (else $VANTREL_CLI) and sets CLI to its full path, or to
# "" when neither is given; any other argument ends the script with its usage
# and exit status 2.
cli_script=$1
shift
CLI=${VANTREL_CLI:-}
while (($#)); do
    case "$1" in
        --cli) CLI=${2:-}; shift 2 ;;
        *) echo "usage: tests/$cli_script/run.sh [--cli PATH]" >&2; exit 2 ;;
    esac
done
[ -z "$CLI" ] || CLI=$(realpath -m "$CLI")
unset cli_script
