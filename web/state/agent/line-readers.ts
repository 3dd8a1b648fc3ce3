// Who takes the lines typed into a terminal. A shell runs each as a command, and so does
// every way into another one: a remote login, a container, an elevated or a multiplexed shell.
// An agent reads them as a prompt. Context written to a shell would run; to an unknown program
// it might.
import type { ForegroundProcess } from "../../platform/commands";
import { packForProgram } from "./agent-packs";
import type { Question } from "./pending-question";

/** "own-shell": the tab's own shell is in front, no program started from it. */
export type LineReader = { kind: "own-shell" | "shell" | "agent" | "unknown"; name: string };

const SHELL_PROGRAMS = new Set([
  // Shells.
  "sh", "bash", "dash", "ash", "zsh", "ksh", "mksh", "pdksh", "yash", "fish", "csh", "tcsh",
  "busybox", "nu", "elvish", "xonsh", "pwsh", "rbash",
  // Ways into a shell elsewhere: remote, in a container or namespace, as another user.
  "ssh", "mosh", "mosh-client", "telnet", "sudo", "su", "doas", "pkexec", "runuser", "nsenter",
  "chroot", "unshare", "machinectl", "systemd-run", "docker", "podman", "kubectl", "oc", "lxc",
  "lxc-attach", "incus", "toolbox", "distrobox", "vagrant", "flatpak-spawn",
  // Multiplexers, whose panes hold shells.
  "tmux", "screen", "zellij", "byobu", "dtach", "abduco",
]);

/** Whoever reads the terminal: the tab's own shell when no program is in front. */
export function lineReaderOf(front: ForegroundProcess | null, shellName: string | null | undefined): LineReader {
  if (front === null) return { kind: "own-shell", name: shellName ?? "the shell" };
  const name = front.name.replace(/^-/, "");
  if (SHELL_PROGRAMS.has(name.toLowerCase())) return { kind: "shell", name };
  if (packForProgram(name, front.command_line) !== null) return { kind: "agent", name };
  return { kind: "unknown", name };
}

/** Lines of a send the question shows, and how much of each. */
const SHOWN_LINES = 6;
const SHOWN_LINE_LENGTH = 100;

/** The question before lines go to a program that may run them: what would be typed, first. */
export function typingQuestion(programName: string, data: string): Question {
  const lines = data.split("\n");
  const shown = lines.slice(0, SHOWN_LINES).map((line) => (line.length > SHOWN_LINE_LENGTH ? line.slice(0, SHOWN_LINE_LENGTH) + "…" : line));
  if (lines.length > SHOWN_LINES) shown.push(`… and ${lines.length - SHOWN_LINES} more lines`);
  return {
    title: `Type ${lines.length} lines into ${programName}? If it runs lines as commands, each of these would run.`,
    lines: shown,
    confirmLabel: "Type Them",
  };
}
