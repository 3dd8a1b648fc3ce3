const EXTENSION_GROUPS: ReadonlyArray<readonly [string, readonly string[]]> = [
  ["📜", ["ts", "tsx", "js", "jsx", "mjs", "cjs"]],
  ["🐍", ["py", "ipynb"]],
  ["🦀", ["rs"]],
  ["🐹", ["go"]],
  ["📝", ["md", "mdx"]],
  ["⚙️", ["json", "toml", "yaml", "yml"]],
  ["🖼️", ["png", "jpg", "jpeg", "gif", "webp", "avif"]],
  ["🎨", ["svg"]],
  ["📄", ["pdf"]],
  ["📊", ["csv", "tsv", "xlsx"]],
  ["🗄️", ["sql", "db", "sqlite"]],
  ["🐚", ["sh", "zsh", "bash", "fish"]],
  ["🌐", ["html", "htm"]],
  ["💅", ["css", "scss", "sass"]],
  ["📋", ["log", "txt"]],
  ["📦", ["zip", "tar", "gz", "tgz"]],
  ["🕊️", ["swift"]],
  ["☕", ["java", "kt"]],
  ["🔧", ["c", "cpp", "h", "hpp"]],
  ["💎", ["rb"]],
  ["🐘", ["php"]],
  ["🌙", ["lua"]],
  ["🎯", ["dart"]],
  ["💚", ["vue"]],
  ["🔒", ["lock"]],
  ["🔐", ["env"]],
];

const EMOJI_BY_EXTENSION: ReadonlyMap<string, string> = new Map(
  EXTENSION_GROUPS.flatMap(([emoji, extensions]) => extensions.map((extension) => [extension, emoji] as const)),
);

const UNKNOWN_EXTENSION_EMOJI = "📎";

export function emojiForExtension(extension: string): string {
  return EMOJI_BY_EXTENSION.get(extension.toLowerCase()) ?? UNKNOWN_EXTENSION_EMOJI;
}
