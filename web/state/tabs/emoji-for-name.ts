const NAME_RULES: ReadonlyArray<readonly [RegExp, string]> = [
  [/\b(deploy|ship|release|launch|prod)\b/i, "🚀"],
  [/\b(build|compile|bundle|webpack|vite)\b/i, "🔨"],
  [/\b(test|spec|jest|vitest|cypress|e2e)\b/i, "🧪"],
  [/\b(bug|fix|debug|hotfix)\b/i, "🐛"],
  [/\b(feat|feature|new)\b/i, "✨"],
  [/\b(db|database|sql|postgres|mysql|mongo|redis|sqlite)\b/i, "🗄️"],
  [/\b(server|api|backend|express|fastify|nest)\b/i, "🌐"],
  [/\b(dev|local|develop)\b/i, "💻"],
  [/\b(log|logs|tail|monitor)\b/i, "📋"],
  [/\b(git|branch|commit|merge|rebase)\b/i, "🌿"],
  [/\b(docs?|readme|wiki|notes?)\b/i, "📚"],
  [/\b(style|css|sass|tailwind|design|ui|figma)\b/i, "🎨"],
  [/\b(claude|ai|llm|gpt|chat|copilot)\b/i, "🤖"],
  [/\b(mobile|ios|android|swift|kotlin|flutter)\b/i, "📱"],
  [/\b(web|site|landing|marketing)\b/i, "🌍"],
  [/\b(docker|container|k8s|kube)\b/i, "🐳"],
  [/\b(node|npm|yarn|pnpm|bun)\b/i, "📦"],
  [/\b(rust|cargo|tauri)\b/i, "🦀"],
  [/\b(python|py|pip|django|flask)\b/i, "🐍"],
  [/\b(go|golang)\b/i, "🐹"],
  [/\b(music|sound|audio|spotify)\b/i, "🎵"],
  [/\b(video|stream|youtube|twitch)\b/i, "🎬"],
  [/\b(secret|auth|key|cred|env|token|password)\b/i, "🔐"],
  [/\b(speed|perf|fast|optimize|benchmark)\b/i, "⚡"],
  [/\b(main|master|root|core)\b/i, "⭐"],
  [/\b(scratch|temp|tmp|sandbox|play)\b/i, "🧹"],
  [/\bpimlet\b/i, "🍬"],
];

const FALLBACK_EMOJI = "💻";

/** The emoji a tab gets from its name: the first matching rule wins. */
export function emojiForName(name: string): string {
  for (const [pattern, emoji] of NAME_RULES) {
    if (pattern.test(name)) return emoji;
  }
  return FALLBACK_EMOJI;
}
