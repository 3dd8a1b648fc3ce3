import { describe, expect, it } from "vitest";
import { emojiForExtension } from "./emoji-for-extension";

describe("emojiForExtension", () => {
  it.each([
    ["📜", "ts tsx js jsx mjs cjs"],
    ["🐍", "py ipynb"],
    ["🦀", "rs"],
    ["🐹", "go"],
    ["📝", "md mdx"],
    ["⚙️", "json toml yaml yml"],
    ["🖼️", "png jpg jpeg gif webp avif"],
    ["🎨", "svg"],
    ["📄", "pdf"],
    ["📊", "csv tsv xlsx"],
    ["🗄️", "sql db sqlite"],
    ["🐚", "sh zsh bash fish"],
    ["🌐", "html htm"],
    ["💅", "css scss sass"],
    ["📋", "log txt"],
    ["📦", "zip tar gz tgz"],
    ["🕊️", "swift"],
    ["☕", "java kt"],
    ["🔧", "c cpp h hpp"],
    ["💎", "rb"],
    ["🐘", "php"],
    ["🌙", "lua"],
    ["🎯", "dart"],
    ["💚", "vue"],
    ["🔒", "lock"],
    ["🔐", "env"],
  ])("gives %s to %s", (emoji, extensions) => {
    for (const extension of extensions.split(" ")) expect(emojiForExtension(extension)).toBe(emoji);
  });

  it.each([["PDF", "📄"], ["Rs", "🦀"], ["", "📎"], ["exe", "📎"], [".ts", "📎"]])(
    "looks up %j case-insensitively, with 📎 for anything unknown",
    (extension, emoji) => {
      expect(emojiForExtension(extension)).toBe(emoji);
    },
  );
});
