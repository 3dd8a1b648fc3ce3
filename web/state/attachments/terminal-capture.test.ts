import { describe, expect, it } from "vitest";
import { messageText, systemMessage, type Tab, type TabMessage } from "../tabs/tab-records";
import { captureAttachment, captureTranscript } from "./terminal-capture";

function tab(messages: TabMessage[], fields: Partial<Tab> = {}): Tab {
  return {
    id: "source",
    ptyId: "pty-1",
    name: "api",
    color: "#7FE3F0",
    emoji: "🌐",
    emojiLocked: false,
    state: "idle",
    cwd: "~/src/api",
    branch: null,
    toolName: null,
    exitCode: null,
    terminalExited: false,
    attachments: [],
    queue: [],
    messages,
    ...fields,
  };
}

function message(kind: "command" | "output", text: string): TabMessage {
  return { id: text.slice(0, 8), kind, ...(kind === "output" ? { text: "", rows: text.split("\n").map((line) => ({ text: line, runs: null })) } : { text }), timestamp: 0, isComplete: true };
}

describe("captureTranscript", () => {
  it("writes a tab without commands or output as its heading, directory and a note", () => {
    expect(captureTranscript(tab([systemMessage("Session started", 0)]))).toBe(
      "## 🌐 api\n`~/src/api`\n\n_(no output)_",
    );
  });

  it("fences commands and trimmed output, leaves out system messages and empty output, and shows the branch", () => {
    const transcript = [
      systemMessage("Session started", 0),
      message("command", "git status"),
      message("output", "\n  On branch main  \n"),
      message("output", "   "),
      systemMessage("Process exited", 0),
    ];
    expect(captureTranscript(tab(transcript, { branch: "main" }))).toBe(
      "## 🌐 api\n`~/src/api  |  main`\n\n```\n$ git status\nOn branch main\n```",
    );
  });

  it("keeps the first and last 1500 characters of an output of 5000 characters", () => {
    const output = "h".repeat(1500) + "m".repeat(2000) + "t".repeat(1500);
    const capture = captureTranscript(tab([message("output", output)]));
    expect(capture).toBe(
      "## 🌐 api\n`~/src/api`\n\n```\n" +
        "h".repeat(1500) +
        "\n\n... (2000 chars truncated) ...\n\n" +
        "t".repeat(1500) +
        "\n```",
    );
  });

  it("keeps the first and last 15000 characters of a capture longer than 30000", () => {
    const outputs = Array.from({ length: 12 }, (_, index) => message("output", String(index % 10).repeat(2900)));
    const capture = captureTranscript(tab(outputs));
    const full = ["## 🌐 api", "`~/src/api`", "", "```", ...outputs.map(messageText), "```"].join("\n");
    expect(capture).toBe(
      full.slice(0, 15000) + `\n\n... (${full.length - 30000} chars truncated) ...\n\n` + full.slice(-15000),
    );
  });
});

describe("captureAttachment", () => {
  it("copies the source tab's identity and labels the capture's UTF-8 size", () => {
    const attachment = captureAttachment(tab([message("output", "é".repeat(600))]));
    expect(attachment).toMatchObject({
      kind: "terminal",
      sourceTabId: "source",
      name: "api",
      emoji: "🌐",
      color: "#7FE3F0",
      cwd: "~/src/api",
      expanded: false,
    });
    // 600 two-byte characters plus the 30 bytes around them (the emoji takes four).
    expect(attachment.sizeLabel).toBe("1.2K");
  });

  it("is a snapshot that later output does not change", () => {
    const source = tab([message("output", "before")]);
    const attachment = captureAttachment(source);
    source.messages.push(message("output", "after"));
    expect(attachment.content).not.toContain("after");
  });
});
