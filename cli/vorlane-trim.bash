# bash completion for vorlane-trim                           -*- shell-script -*-
# Options, and for file arguments the names the tool trims (.bmp, .gif, .png,
# .jpg in any case) and folders.

_vorlane_trim() {
  local cur prev words cword
  _init_completion || return

  case $prev in
    -t | --top | -b | --bottom | -l | --left | -r | --right | -j | --jobs)
      # a number: nothing to offer
      return
      ;;
    --files-from)
      _filedir
      return
      ;;
  esac

  local word
  for word in "${words[@]:1:cword-1}"; do
    if [[ $word == -- ]]; then
      _filedir '@([bB][mM][pP]|[gG][iI][fF]|[pP][nN][gG]|[jJ][pP][gG])'
      return
    fi
  done

  if [[ $cur == -* ]]; then
    local options='--top --bottom --left --right --jobs --keep-going --dry-run --files-from --null
      --verbose --quiet --help --version'
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
    return
  fi

  _filedir '@([bB][mM][pP]|[gG][iI][fF]|[pP][nN][gG]|[jJ][pP][gG])'
} &&
  complete -F _vorlane_trim vorlane-trim

# ex: filetype=sh
