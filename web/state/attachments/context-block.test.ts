import { describe, expect, it } from "vitest";
import type { FileAttachment, TerminalAttachment } from "./attachment-records";
import { buildContextBlock } from "./context-block";

function file(path: string, extension: string, sizeLabel: string): FileAttachment {
  return { kind: "file", id: path, path, name: path, extension, sizeLabel, iconEmoji: "📎", expanded: false };
}

function terminal(content: string): TerminalAttachment {
  return {
    kind: "terminal",
    id: content,
    sourceTabId: "t",
    name: "n",
    emoji: "e",
    color: "c",
    cwd: "~",
    content,
    sizeLabel: "1B",
    expanded: false,
  };
}

describe("buildContextBlock", () => {
  it.each([
    {
      case: "files only, with and without an extension",
      attachments: [file("/src/main.ts", "ts", "1.5K"), file("/src/Makefile", "", "512B")],
      expected:
        "# Context\n\n## Attached files (2)\n- `/src/main.ts` — ts · 1.5K\n- `/src/Makefile` — 512B\n\n---\n\nfix it",
    },
    {
      case: "terminals only, separated by a rule",
      attachments: [terminal("## A"), terminal("## B")],
      expected: "# Context\n\n## Attached terminal sessions (2)\n\n## A\n\n---\n\n## B\n\n---\n\nfix it",
    },
    {
      case: "files before terminals whatever the attaching order",
      attachments: [terminal("## T"), file("/x.md", "md", "10K")],
      expected:
        "# Context\n\n## Attached files (1)\n- `/x.md` — md · 10K\n\n## Attached terminal sessions (1)\n\n## T\n\n---\n\nfix it",
    },
  ])("writes $case byte for byte", ({ attachments, expected }) => {
    expect(buildContextBlock(attachments, "fix it")).toBe(expected);
  });

  it("uses an em dash and a middle dot between blanks", () => {
    const block = buildContextBlock([file("/a.rs", "rs", "1B")], "");
    expect(block).toContain("` \u2014 rs \u00b7 1B");
  });
});
