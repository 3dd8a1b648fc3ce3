import { describe, expect, it } from "vitest";
import { packForProgram } from "./agent-packs";
import { readScreen } from "./screen-rules";
import { GENERIC_PACK } from "./agent-packs";

describe("picking the rule pack of the program in front", () => {
  // Agents run as node, through npx or a wrapper: the command line names them when comm does not.
  it.each([
    ["claude", "claude", "claude"],
    ["node", "node /usr/lib/node_modules/@anthropic-ai/claude-code/cli.js", "claude"],
    ["npm exec @anthr", "npm exec @anthropic-ai/claude-code", "claude"],
    ["claude.exe", "/home/ann/.local/share/claude/versions/2.1.346/claude.exe --resume", "claude"],
    ["codex", "/usr/lib/node_modules/@openai/codex/vendor/x86_64-unknown-linux-musl/codex/codex", "codex"],
    ["node", "node /home/ann/.npm/_npx/1a2b/node_modules/.bin/codex", "codex"],
    ["node", "node /usr/lib/node_modules/@google/gemini-cli/dist/index.js", "gemini"],
    ["gemini", "gemini -m gemini-2.5-pro", "gemini"],
    ["aider", "/home/ann/.local/bin/aider --model sonnet", "aider"],
    ["python3", "/usr/bin/python3 /home/ann/.local/bin/aider", "aider"],
    ["vim", "vim claude-notes.md", null],
    ["node", "node server.js --codexish", null],
    ["bash", "bash ./deploy.sh", null],
    [null, null, null],
  ])("%s running %j reads with the %s pack", (name, commandLine, expected) => {
    expect(packForProgram(name, commandLine)?.id ?? null).toBe(expected);
  });
});

describe("the generic pack", () => {
  const screen = (lines: string[], cursorRow = lines.length - 1) => ({ lines, wrapped: lines.map(() => false), cursorRow });

  it.each([
    ["Do you want to continue? [Y/n] ", false, "waitingForPermission"],
    ["Overwrite config? (y/n): ", false, "waitingForPermission"],
    ["Are you sure you want to continue connecting (yes/no/[fingerprint])? ", false, "waitingForPermission"],
    ["[sudo] password for ann: ", false, "waiting"],
    ["Enter passphrase for key '/home/ann/.ssh/id_ed25519': ", false, "waiting"],
    ["Press Enter to continue...", false, "waiting"],
    ["Name of the branch: ", true, "waiting"],
    ["Name of the branch: ", false, null],
    ["compiling 3 of 12", true, null],
  ])("reads the cursor line %j (program reading the terminal: %s) as %s", (line, readingTerminal, expected) => {
    expect(readScreen(screen(["output", line]), GENERIC_PACK, { readingTerminal })?.state ?? null).toBe(expected);
  });

  it("takes no question from a line the cursor has left", () => {
    expect(readScreen(screen(["Continue? [y/N]", ""]), GENERIC_PACK, { readingTerminal: true })).toBeNull();
  });
});
