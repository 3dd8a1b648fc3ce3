#include "pty/shell_integration_scripts.h"

#include <array>

namespace pimlet {
namespace {

// bash runs in POSIX mode with ENV naming this file, which makes it the first start-up file
// read; it leaves that mode at once, then reads the user's files itself, in a login bash's order,
// and installs the marks after them, so a .bashrc that sets PROMPT_COMMAND outright does not drop
// them.
constexpr std::string_view kBash =
    R"SH(# Pimlet starts bash in POSIX mode with ENV naming this file: the only way to run a file before
# the start-up files of an interactive login bash. It leaves POSIX mode first and undoes what that
# mode chose at start-up, loads the user's files exactly as a login bash would, and adds the
# prompt marks after them, whatever they do to PROMPT_COMMAND.
builtin set +o posix
# Leaving POSIX mode keeps inherit_errexit on and the defaults a POSIX shell starts with: the
# history file ~/.sh_history and a mail check every 600 seconds. Values that came from the
# environment are exported, and stay.
builtin shopt -u inherit_errexit
if [[ ${HISTFILE@a} != *x* && ${HISTFILE-} == "${HOME-}/.sh_history" ]]; then
  HISTFILE=${HOME-}/.bash_history
fi
if [[ ${MAILCHECK@a} != *x* && ${MAILCHECK-} == 600 ]]; then
  MAILCHECK=60
fi
if [[ -n "${PIMLET_USER_ENV+set}" ]]; then
  builtin export ENV="$PIMLET_USER_ENV"
  builtin unset PIMLET_USER_ENV
else
  builtin unset ENV
fi

# Our functions hand on the status they were given by returning it. They are called as
# `function && builtin :`: a status other than 0 on the left of && neither trips `set -e` nor runs
# an ERR trap, and the user's code that follows still sees it as $?.

# Called with the status the user's start-up files ended with, which the first prompt sees as in
# any bash.
__pimlet_install_marks() {
  builtin unset -f __pimlet_install_marks
  builtin unset __pimlet_start_status
  if [[ $- != *i* || -n "${__pimlet_marks_installed-}" ]]; then
    builtin return "$1"
  fi
  __pimlet_marks_installed=1
  __pimlet_prompt_start=$'\\[\e]133;A\a\\]'
  __pimlet_input_start=$'\\[\e]133;B\a\\]'
  __pimlet_output_start=$'\e]133;C\a'
  # PS0 is expanded in this shell right before a command line runs: setting the flag through
  # an arithmetic subscript there tells the next prompt that a command did run.
  __pimlet_command_ran_flag='${__pimlet_nothing[__pimlet_command_ran=1]-}'

  __pimlet_report_cwd() {
    builtin local path="$PWD" encoded="" c i LC_ALL=C
    for (( i = 0; i < ${#path}; i++ )); do
      c="${path:i:1}"
      case "$c" in
        [a-zA-Z0-9/._~-]) encoded+="$c" ;;
        *) builtin printf -v c '%%%02X' "'$c"; encoded+="$c" ;;
      esac
    done
    builtin printf '\e]7;file://%s%s\a' "${HOSTNAME-}" "$encoded"
  }

  # First of the prompt commands: the status is still the command's own, and is handed on. The
  # command just run goes to the history file at once, so that Pimlet's history search finds
  # it while the shell runs; bash itself would write it only when it exits.
  __pimlet_before_prompt() {
    builtin local status=$?
    if [[ -n "${HISTFILE-}" ]] && builtin shopt -oq history; then
      builtin history -a 2>/dev/null
    fi
    if [[ -n "${__pimlet_command_ran-}" ]]; then
      builtin printf '\e]133;D;%s\a' "$status"
      __pimlet_command_ran=
    fi
    __pimlet_report_cwd
    builtin return "$status"
  }

  # Last of the prompt commands: prompt themes may have rebuilt PS1 meanwhile, so the marks are
  # put back around it each time, never twice.
  __pimlet_mark_prompt() {
    builtin local status=$? bare
    bare="${PS1-}"
    bare="${bare//"$__pimlet_prompt_start"/}"
    bare="${bare//"$__pimlet_input_start"/}"
    PS1="$__pimlet_prompt_start$bare$__pimlet_input_start"
    bare="${PS0-}"
    bare="${bare//"$__pimlet_command_ran_flag"/}"
    bare="${bare//"$__pimlet_output_start"/}"
    PS0="$bare$__pimlet_command_ran_flag$__pimlet_output_start"
    builtin return "$status"
  }

  builtin local first='__pimlet_before_prompt && builtin :' last='__pimlet_mark_prompt && builtin :'
  if [[ "$(builtin declare -p PROMPT_COMMAND 2>/dev/null)" == "declare -a"* ]]; then
    PROMPT_COMMAND=("$first" "${PROMPT_COMMAND[@]}" "$last")
  elif [[ -n "${PROMPT_COMMAND-}" ]]; then
    PROMPT_COMMAND="$first"$'\n'"$PROMPT_COMMAND"$'\n'"$last"
  else
    PROMPT_COMMAND="$first"$'\n'"$last"
  fi
  builtin return "$1"
}

# The status of the last file read, as bash leaves it for the first prompt.
__pimlet_start_status=0
if [[ -r /etc/profile ]]; then
  builtin source /etc/profile
  __pimlet_start_status=$?
fi
if [[ -r ~/.bash_profile ]]; then
  builtin source ~/.bash_profile
  __pimlet_start_status=$?
elif [[ -r ~/.bash_login ]]; then
  builtin source ~/.bash_login
  __pimlet_start_status=$?
elif [[ -r ~/.profile ]]; then
  builtin source ~/.profile
  __pimlet_start_status=$?
fi
__pimlet_install_marks "$__pimlet_start_status" && builtin :
)SH";

// ZDOTDIR points here for the whole start-up, so each of our files wraps the user's file of the
// same name; the marks are installed last, after every hook the user's files add.
constexpr std::string_view kZshEnv =
    R"SH(# Pimlet points ZDOTDIR here so that its files run around each of the user's start-up files,
# which are read as usual, with the user's own ZDOTDIR; the last one adds the prompt marks.
typeset -g __pimlet_zdotdir=$ZDOTDIR
typeset +x PIMLET_USER_ZDOTDIR 2>/dev/null
__pimlet_user_zdotdir() {
  if [[ -n "${PIMLET_USER_ZDOTDIR+set}" ]]; then ZDOTDIR=$PIMLET_USER_ZDOTDIR; else unset ZDOTDIR; fi
}
# The user's file may have moved ZDOTDIR: that is where their next file is read from.
__pimlet_own_zdotdir() {
  if [[ -n "${ZDOTDIR+set}" ]]; then typeset -g PIMLET_USER_ZDOTDIR=$ZDOTDIR; else unset PIMLET_USER_ZDOTDIR; fi
  ZDOTDIR=$__pimlet_zdotdir
}
__pimlet_user_zdotdir
[[ -r "${ZDOTDIR:-$HOME}/.zshenv" ]] && builtin source "${ZDOTDIR:-$HOME}/.zshenv"
__pimlet_own_zdotdir
)SH";

// Relies on the two functions defined by .zshenv, which zsh reads first in the same shell. If the
// user's .zshenv set ZDOTDIR to ~/.config/zsh, that value was saved before ZDOTDIR was pointed
// back here, so this wrapper sources ~/.config/zsh/.zprofile. The closing call saves any new
// change and points ZDOTDIR back again, without which zsh would look for the next file in the
// user's directory and skip the remaining wrappers.
constexpr std::string_view kZprofile = R"SH(__pimlet_user_zdotdir
[[ -r "${ZDOTDIR:-$HOME}/.zprofile" ]] && builtin source "${ZDOTDIR:-$HOME}/.zprofile"
__pimlet_own_zdotdir
)SH";

// The same bracket around .zshrc. The marks are not installed here, because a login shell still
// reads .zlogin afterwards and hooks added there would fall outside them.
constexpr std::string_view kZshrc = R"SH(__pimlet_user_zdotdir
[[ -r "${ZDOTDIR:-$HOME}/.zshrc" ]] && builtin source "${ZDOTDIR:-$HOME}/.zshrc"
__pimlet_own_zdotdir
)SH";

// Zsh reads .zlogin last of the start-up files, and only in a login shell, so the marks depend on
// the plan's "-l". The switch back to our directory is left out on purpose here: ZDOTDIR stays the
// user's. The first precmd hook must save $? before anything else changes it. D is printed only
// when the preexec hook has set the flag, so pressing Enter on an empty line reports no finished
// command. That same hook rebuilds precmd_functions, first removing our two entries so they are
// not added twice. In the reported directory "/my dir" becomes "/my%20dir".
constexpr std::string_view kZlogin = R"SH(__pimlet_user_zdotdir
[[ -r "${ZDOTDIR:-$HOME}/.zlogin" ]] && builtin source "${ZDOTDIR:-$HOME}/.zlogin"
# Hands over for good: .zlogout and everything started from here see the user's own setting.
unset PIMLET_USER_ZDOTDIR __pimlet_zdotdir
unfunction __pimlet_user_zdotdir __pimlet_own_zdotdir

if [[ -o interactive && -z "${__pimlet_marks_installed-}" ]]; then
  typeset -g __pimlet_marks_installed=1
  typeset -g __pimlet_command_ran=
  typeset -g __pimlet_prompt_start=$'%{\e]133;A\a%}'
  typeset -g __pimlet_input_start=$'%{\e]133;B\a%}'

  __pimlet_report_cwd() {
    emulate -L zsh
    setopt extendedglob
    unsetopt multibyte
    local encoded=${PWD//(#m)[^a-zA-Z0-9\/._~-]/%${(l:2::0:)$(([##16]#MATCH))}}
    builtin printf '\e]7;file://%s%s\a' "${HOST-}" "$encoded"
  }

  # First of the precmd hooks, so the status is still the command's own.
  __pimlet_before_prompt() {
    local command_status=$?
    if [[ -n "$__pimlet_command_ran" ]]; then
      builtin printf '\e]133;D;%s\a' "$command_status"
      __pimlet_command_ran=
    fi
    __pimlet_report_cwd
    return command_status
  }

  # Last of the precmd hooks: themes may have rebuilt the prompt meanwhile, so the marks are put
  # back around it each time, never twice.
  __pimlet_mark_prompt() {
    local bare=${PS1-}
    bare=${bare//$__pimlet_prompt_start/}
    bare=${bare//$__pimlet_input_start/}
    PS1=$__pimlet_prompt_start$bare$__pimlet_input_start
  }

  __pimlet_before_command() {
    __pimlet_command_ran=1
    builtin printf '\e]133;C\a'
    # Hooks added since (a theme loading late) run before the next prompt is marked.
    precmd_functions=(__pimlet_before_prompt
      ${precmd_functions:#__pimlet_(before|mark)_prompt} __pimlet_mark_prompt)
  }

  precmd_functions=(__pimlet_before_prompt ${precmd_functions-} __pimlet_mark_prompt)
  preexec_functions=(${preexec_functions-} __pimlet_before_command)
fi
)SH";

// fish reads vendor_conf.d of every XDG_DATA_DIRS entry before the user's config.fish.
constexpr std::string_view kFish =
    R"SH(# Pimlet adds this directory to XDG_DATA_DIRS so that fish reads this file before the user's
# config.fish; it only defines event handlers, which run around every prompt and command.
if set -q PIMLET_USER_XDG_DATA_DIRS
    set -gx XDG_DATA_DIRS $PIMLET_USER_XDG_DATA_DIRS
    set -e PIMLET_USER_XDG_DATA_DIRS
else
    set -e XDG_DATA_DIRS
end

status is-interactive; or exit
set -q __pimlet_marks_installed; and exit
set -g __pimlet_marks_installed 1
set -g __pimlet_command_ran 0

function __pimlet_report_cwd
    printf '\e]7;file://%s%s\a' $hostname (string escape --style=url -- $PWD)
end

function __pimlet_return
    return $argv[1]
end

function __pimlet_after_command --on-event fish_postexec
    printf '\e]133;D;%s\a' $status
    set -g __pimlet_command_ran 0
end

function __pimlet_before_command --on-event fish_preexec
    set -g __pimlet_command_ran 1
    printf '\e]133;C\a'
end

# The user's prompt may be defined, or redefined, at any time (config.fish, a theme, funced):
# before each prompt the one in place is wrapped in the marks, unless it already is.
function __pimlet_mark_prompt --on-event fish_prompt
    set -l last_status $status
    __pimlet_report_cwd
    if not functions -q __pimlet_user_prompt; or not string match -q -- '*__pimlet_user_prompt*' (functions fish_prompt | string collect)
        functions -e __pimlet_user_prompt
        functions -q fish_prompt; and functions -c fish_prompt __pimlet_user_prompt
        function fish_prompt
            set -l last_status $status
            printf '\e]133;A\a'
            if functions -q __pimlet_user_prompt
                __pimlet_return $last_status
                __pimlet_user_prompt
            end
            printf '\e]133;B\a'
        end
    end
    __pimlet_return $last_status
end
)SH";

// This name must stay equal to the one add_shell_integration appends to the directory for ENV; if
// they differ, bash finds no file and starts without the marks and, being in POSIX mode, without
// the user's bash files.
constexpr std::array kBashFiles{IntegrationFile{"pimlet.bash", kBash}};
// Zsh looks up these exact names in ZDOTDIR, so a wrapper missing from the list would mean that
// the user's file of that name is not read. There is no .zlogout, since the .zlogin wrapper has
// already handed ZDOTDIR back by then.
constexpr std::array kZshFiles{
    IntegrationFile{".zshenv", kZshEnv},
    IntegrationFile{".zprofile", kZprofile},
    IntegrationFile{".zshrc", kZshrc},
    IntegrationFile{".zlogin", kZlogin},
};
// Fish appends "fish/vendor_conf.d" to each data directory, so the path has to contain those two
// levels below the directory put into XDG_DATA_DIRS. The script wraps whatever fish_prompt is in
// place when a prompt is due: if its text does not mention __pimlet_user_prompt, it has been
// replaced since, and it is copied under that name and wrapped anew. The small return function
// sets $status again, so the user's prompt still sees the status of the last command.
constexpr std::array kFishFiles{
    IntegrationFile{"fish/vendor_conf.d/pimlet-shell-integration.fish", kFish}};

}  // namespace

// The span points into constant arrays that live as long as the program, so callers may keep it
// and the texts it leads to.
std::span<const IntegrationFile> integration_files(IntegratedShell shell) {
    switch (shell) {
        case IntegratedShell::bash:
            return kBashFiles;
        case IntegratedShell::zsh:
            return kZshFiles;
        case IntegratedShell::fish:
            return kFishFiles;
    }
    // Reached only by a value outside the enumeration; the empty span makes an install write
    // nothing.
    return {};
}

}  // namespace pimlet
