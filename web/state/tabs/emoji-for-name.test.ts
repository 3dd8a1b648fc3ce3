import { describe, expect, it } from "vitest";
import { emojiForName } from "./emoji-for-name";

describe("emojiForName", () => {
  it.each([
    ["Deploy prod", "🚀"],
    ["build", "🔨"],
    ["run vitest", "🧪"],
    ["hotfix login", "🐛"],
    ["new feature", "✨"],
    ["postgres", "🗄️"],
    ["API", "🌐"],
    ["local", "💻"],
    ["tail logs", "📋"],
    ["rebase", "🌿"],
    ["Doc", "📚"],
    ["notes", "📚"],
    ["Tailwind", "🎨"],
    ["claude", "🤖"],
    ["ios app", "📱"],
    ["landing", "🌍"],
    ["k8s", "🐳"],
    ["pnpm", "📦"],
    ["cargo", "🦀"],
    ["django", "🐍"],
    ["Go", "🐹"],
    ["spotify", "🎵"],
    ["twitch", "🎬"],
    ["env", "🔐"],
    ["benchmark", "⚡"],
    ["master", "⭐"],
    ["sandbox", "🧹"],
    ["PIMLET", "🍬"],
  ])("gives %s the emoji %s", (name, emoji) => {
    expect(emojiForName(name)).toBe(emoji);
  });

  it.each([
    ["Dev server", "🌐", "the server rule comes before the dev rule"],
    ["fix the build", "🔨", "the build rule comes before the bug rule"],
    ["chat about pimlet", "🤖", "the product rule comes last"],
  ])("lets the earlier rule win for %s", (name, emoji) => {
    expect(emojiForName(name)).toBe(emoji);
  });

  it.each([
    ["Terminal 1"],
    ["rebuild"],
    ["testing"],
    ["pimlets"],
    [""],
  ])("falls back to 💻 when no keyword stands as a whole word: %j", (name) => {
    expect(emojiForName(name)).toBe("💻");
  });

  it("treats punctuation and digits around a keyword as word boundaries", () => {
    expect(emojiForName("my-api_v2")).toBe("💻");
    expect(emojiForName("my-api.v2")).toBe("🌐");
  });
});
