# Bash completion for dupereap-cli: its options, and folders for REFERENCE
# and SWEEP (the tool takes folders only, so files are not offered).
# Installed as /usr/share/bash-completion/completions/dupereap-cli; needs
# nothing from the bash-completion package's helpers.

_dupereap_cli() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local prev=""
  [ "$COMP_CWORD" -gt 0 ] && prev=${COMP_WORDS[COMP_CWORD - 1]}
  COMPREPLY=()

  # The number of --jobs N / -j N: nothing to offer.
  case $prev in
    --jobs | -j) return 0 ;;
  esac

  # After "--" every word is a folder, even one beginning with "-".
  local i options_done=0
  for ((i = 1; i < COMP_CWORD; i++)); do
    [ "${COMP_WORDS[i]}" = "--" ] && options_done=1
  done

  if [ "$options_done" -eq 0 ] && [[ $cur == -* ]]; then
    local options="--no-reference-subfolders --no-sweep-subfolders --force
      --remove-empty-folders --dry-run -n --trash --json --jobs -j --quiet -q
      --verbose -v --help -h --version --"
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    return 0
  fi

  # Folders; names with spaces stay one word, and each gets its slash.
  compopt -o filenames 2>/dev/null
  mapfile -t COMPREPLY < <(compgen -d -- "$cur")
}
complete -F _dupereap_cli dupereap-cli
