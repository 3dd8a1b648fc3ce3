// What each coding agent shows on its screen for each of its states, as data: which program a
// pack is for, and per state a pattern and the part of the screen it reads. Lines are read as
// plain text with box borders taken off (see `normalizeScreenLine`). A new agent is a new entry.
import type { TabState } from "../tabs/tab-records";

/**
 * Where a rule looks. "bottom": the last `lines` rows up to the lowest row that holds text
 * (agents redraw a live region at the bottom, above blank rows or not); "cursor": the row the
 * cursor is on (line-based programs ask there); "screen": every row.
 */
export type ScreenRegion = { kind: "bottom"; lines: number } | { kind: "cursor" } | { kind: "screen" };

/**
 * "ready" is the agent's empty input with nothing running: the end of a turn ("done") when it
 * was busy before, else "waiting".
 */
export type RuleState = TabState | "ready";

/** A line searched upward from the matched one, naming a tool or carrying the message. */
export interface LineSearch {
  pattern: RegExp;
  /** The name to use instead of the pattern's first group. */
  name?: string;
}

export interface ScreenRule {
  state: RuleState;
  region: ScreenRegion;
  /** Tested on each line of the region, the lowest first. */
  pattern: RegExp;
  /** Another line of the region, below the matched one, that must be there too. */
  below?: RegExp;
  /** A line of the region below the matched one that makes the match stale. */
  notBelow?: RegExp;
  /** The tool: the pattern's first group, else the first of these found at or above the match. */
  tool?: readonly LineSearch[];
  /**
   * The line that tells the user what it is about: the matched one ("match", the default), or
   * the nearest line of content above it ("above"), or the nearest above that matches.
   */
  message?: "match" | "above" | RegExp;
  /** For "ready": what the message line says about how the turn ended. */
  outcomes?: ReadonlyArray<{ pattern: RegExp; state: TabState }>;
  /** How many blocks of content above the match the outcomes read; 1 unless set. */
  outcomeLines?: number;
  /** For "ready" without an outcome: the matched line shows text waiting in the input. */
  typed?: { pattern: RegExp; state: TabState };
  /** Only while the program is blocked reading the terminal. */
  whileReading?: boolean;
}

export interface TitleRule {
  pattern: RegExp;
  state: "working" | "waitingForPermission";
}

export interface AgentPack {
  id: "claude" | "codex" | "gemini" | "aider" | "generic";
  /** The program's name (comm), or its command line: agents run as `node`, through `npx` or a wrapper. */
  programName?: RegExp;
  commandLine?: RegExp;
  titleRules: readonly TitleRule[];
  rules: readonly ScreenRule[];
}

// A numbered option under a selection cursor: "❯ 1. Yes" (Claude Code), "› 1. Yes, proceed"
// (Codex), "● 1. Allow once" (Gemini CLI), "> 1. Sign in with ChatGPT".
const MENU_CURSOR = /^[❯›>▶●]\s*\d+\.\s+\S/;
// The nearest line above the choices that asks, or else introduces them.
const MENU_QUESTION = /\?(?:\s|$)|:$/;
const BRAILLE_SPINNER = /^[\u2801-\u28ff]/;

/** An approval menu: numbered choices under a question, the cursor on one of them. */
function numberedMenu(tool: readonly LineSearch[], extra: Partial<ScreenRule> = {}): ScreenRule {
  return {
    state: "waitingForPermission",
    region: { kind: "bottom", lines: 30 },
    pattern: MENU_CURSOR,
    message: MENU_QUESTION,
    tool,
    ...extra,
  };
}

const CLAUDE_TOOLS: readonly LineSearch[] = [
  { pattern: /^⏺\s*([A-Z][\w]*)\(/ },
  { pattern: /^Bash command\b/, name: "Bash" },
  { pattern: /^Edit file\b/, name: "Edit" },
  { pattern: /^Create file\b/, name: "Write" },
  { pattern: /^Read file\b/, name: "Read" },
  { pattern: /^Fetch\b/, name: "WebFetch" },
];

const CLAUDE_ERROR = /^(?:⎿\s*)?(?:API Error\b|Error:|Not logged in\b|Invalid API key\b|Credit balance is too low\b|Unable to connect to Anthropic services|Failed to connect to \S+)/;

const claude: AgentPack = {
  id: "claude",
  programName: /^claude$/,
  commandLine: /@anthropic-ai\/claude-code|(?:^|[\s/])claude(?:\.exe)?(?:\s|$)/,
  // The title spins braille dots while a turn runs and shows "✳" when it rests.
  titleRules: [{ pattern: BRAILLE_SPINNER, state: "working" }],
  rules: [
    numberedMenu(CLAUDE_TOOLS),
    // Its selection lists without numbers: "❯ Yes" over the other choices and a key hint.
    {
      state: "waitingForPermission",
      region: { kind: "bottom", lines: 30 },
      pattern: /^❯\s+\S/,
      below: /\b(?:enter|Enter) to (?:confirm|select|continue)\b|\b(?:esc|Esc) to (?:cancel|exit|go back)\b/,
      message: MENU_QUESTION,
      tool: CLAUDE_TOOLS,
    },
    {
      state: "toolRunning",
      region: { kind: "bottom", lines: 30 },
      pattern: /^⎿\s+Running…/,
      tool: [{ pattern: /^⏺\s*([A-Z][\w]*)\(/ }],
      below: /esc to interrupt|^[·✢✳✶✻✽*]\s+\S+(?:…|\.\.\.)/,
    },
    { state: "thinking", region: { kind: "bottom", lines: 12 }, pattern: /^[·✢✳✶✻✽*]\s+Thinking(?:…|\.\.\.)/ },
    { state: "working", region: { kind: "bottom", lines: 12 }, pattern: /^[·✢✳✶✻✽*]\s+\S.*(?:…|\.\.\.)/ },
    // Its footer offers to interrupt only while a turn runs.
    { state: "working", region: { kind: "bottom", lines: 3 }, pattern: /\besc to interrupt\b/ },
    {
      state: "ready",
      region: { kind: "bottom", lines: 8 },
      pattern: /^[>❯](?:\s.*)?$/,
      below: /^[╰─]─{9,}/,
      message: "above",
      outcomes: [
        { pattern: /Interrupted\b|What should Claude do instead/, state: "waiting" },
        { pattern: CLAUDE_ERROR, state: "error" },
      ],
      // Text back in its input (a prompt an interruption returned, or typed by hand) waits to be sent.
      typed: { pattern: /^[>❯]\s+\S/, state: "waiting" },
    },
    // Without its input box: it could not start (no network, no sign-in) and says why.
    { state: "error", region: { kind: "bottom", lines: 14 }, pattern: CLAUDE_ERROR },
  ],
};

const codex: AgentPack = {
  id: "codex",
  programName: /^codex/,
  commandLine: /@openai\/codex|(?:^|[\s/])codex(?:-[\w-]+)?(?:\s|$)/,
  // The title spins braille dots while a turn runs.
  titleRules: [{ pattern: BRAILLE_SPINNER, state: "working" }],
  rules: [
    numberedMenu([{ pattern: /^\$\s+([\w./-]+)/ }]),
    { state: "toolRunning", region: { kind: "bottom", lines: 20 }, pattern: /^[•◦]\s+Running\s+([\w./-]+)/, below: /esc to interrupt/ },
    { state: "thinking", region: { kind: "bottom", lines: 12 }, pattern: /^[•◦]\s+Thinking\b.*esc to interrupt/ },
    { state: "working", region: { kind: "bottom", lines: 12 }, pattern: /^[•◦]\s+.*\((?:\d+[hms][^)]*)?esc to interrupt\)/ },
    // A prompt sent before the session is up waits under this footer.
    { state: "working", region: { kind: "bottom", lines: 3 }, pattern: /\bWaiting for startup\b/ },
    // A field to type into, such as the API key at sign-in.
    { state: "waiting", region: { kind: "bottom", lines: 3 }, pattern: /^Press enter to (?:save|continue)\b/i },
    {
      state: "ready",
      region: { kind: "bottom", lines: 8 },
      pattern: /^›(?:\s.*)?$/,
      message: "above",
      outcomes: [
        { pattern: /interrupted/i, state: "waiting" },
        { pattern: /^■\s/, state: "error" },
      ],
    },
  ],
};

// The tools Gemini CLI names in its tool boxes.
const GEMINI_TOOL =
  "Shell|Edit|WriteFile|ReadFile|ReadFolder|ReadManyFiles|FindFiles|SearchText|WebFetch|GoogleSearch|SaveMemory|WriteTodos";

const gemini: AgentPack = {
  id: "gemini",
  programName: /^gemini$/,
  commandLine: /@google\/gemini-cli|(?:^|[\s/])gemini(?:\s|$)/,
  // With its status in the title: "✋  Action Required", "✦ …" or "⏲  Working…", "◇  Ready".
  titleRules: [
    { pattern: /^✋|Action Required/, state: "waitingForPermission" },
    { pattern: /^[✦⏲]/, state: "working" },
  ],
  rules: [
    // A dialog it has left stays on the screen above what came after it.
    numberedMenu([{ pattern: new RegExp(`^\\?\\s+(${GEMINI_TOOL})\\b`) }], { notBelow: /^╭/ }),
    // A field to type into, such as the API key at sign-in.
    { state: "waiting", region: { kind: "bottom", lines: 4 }, pattern: /^\(Press Enter to submit\b/ },
    { state: "thinking", region: { kind: "bottom", lines: 12 }, pattern: /^[\u2801-\u28ff]\s+Thinking\b.*\(esc to cancel/ },
    {
      state: "toolRunning",
      region: { kind: "bottom", lines: 30 },
      pattern: new RegExp(`^(?:⊷|[\\u2801-\\u28ff])\\s+(${GEMINI_TOOL})\\b`),
    },
    { state: "working", region: { kind: "bottom", lines: 12 }, pattern: /\(esc to cancel, \d/ },
    {
      state: "ready",
      region: { kind: "bottom", lines: 8 },
      pattern: /^>(?:\s.*)?$/,
      message: "above",
      outcomes: [
        { pattern: /Request cancelled|interrupted/i, state: "waiting" },
        { pattern: /^✕\s|\[API Error\b/, state: "error" },
      ],
    },
  ],
};

const aider: AgentPack = {
  id: "aider",
  programName: /^aider$/,
  commandLine: /(?:^|[\s/])aider(?:-chat)?(?:\s|$)/,
  titleRules: [],
  rules: [
    { state: "waitingForPermission", region: { kind: "cursor" }, pattern: /\(Y\)es\/\(N\)o/ },
    {
      state: "ready",
      region: { kind: "cursor" },
      pattern: /^(?:ask|code|architect|help|context|multi)?>(?:\s.*)?$/,
      message: "above",
      // The files in the chat are listed just above the prompt.
      outcomeLines: 2,
      outcomes: [
        { pattern: /Interrupted|\^C/, state: "waiting" },
        { pattern: /\b\w*(?:Error|Exception)\b|not able to authenticate|Unable to|Retry limit/, state: "error" },
      ],
    },
    { state: "toolRunning", region: { kind: "bottom", lines: 12 }, pattern: /^Running\s+([\w./-]+)/ },
    { state: "working", region: { kind: "bottom", lines: 3 }, pattern: /Waiting for\b/ },
  ],
};

/** Every other program, and agents whose own pack sees nothing: questions on the cursor line. */
export const GENERIC_PACK: AgentPack = {
  id: "generic",
  titleRules: [],
  rules: [
    {
      state: "waitingForPermission",
      region: { kind: "cursor" },
      pattern: /\[(?:y\/n|yes\/no|y\|n)\]\s*[:?]?\s*$|\((?:y\/n|yes\/no)\)\s*[:?]?\s*$|\(Y\)es\/\(N\)o|\bAre you sure\b/i,
    },
    {
      state: "waiting",
      region: { kind: "cursor" },
      pattern: /Press (?:Enter|Return|any key) to continue|password(?: for [^:]*)?:\s*$|passphrase[^:]*:\s*$/i,
    },
    {
      state: "waiting",
      region: { kind: "cursor" },
      pattern: /^(?:Enter|Paste|Type)\b[^:]{0,60}:\s*$/i,
    },
    // A program blocked reading the terminal with a question on the cursor line asks the user.
    { state: "waiting", region: { kind: "cursor" }, pattern: /\S.*[?:]\s*$/, whileReading: true },
  ],
};

export const AGENT_PACKS: readonly AgentPack[] = [claude, codex, gemini, aider];

/** The pack for the program in front, by its name or else its command line; null for any other. */
export function packForProgram(name: string | null, commandLine: string | null): AgentPack | null {
  for (const pack of AGENT_PACKS) {
    if (name && pack.programName?.test(name)) return pack;
  }
  for (const pack of AGENT_PACKS) {
    if (commandLine && pack.commandLine?.test(commandLine)) return pack;
  }
  return null;
}
