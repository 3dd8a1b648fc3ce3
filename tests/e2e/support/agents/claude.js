// Claude Code pointed at the stand-in Anthropic service: a HOME that has already been through
// onboarding, approved the fake key and trusted the project folder, and a command line that keeps
// every request on 127.0.0.1 and asks before each shell command.
import { realpathSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { startAnthropicStandIn } from "../model-services/anthropic-messages.js";

const VERSION = "2.1.346";
const API_KEY = "sk-ant-stand-in-0000000000000000000000";

const shellQuote = (text) => `'${String(text).replaceAll("'", "'\\''")}'`;

export const claudeAgent = {
  name: "claude",
  pkg: `@anthropic-ai/claude-code@${VERSION}`,
  binary: "claude",
  startService: startAnthropicStandIn,

  prepare(home, { projectDir }) {
    const trusted = { hasTrustDialogAccepted: true, hasCompletedProjectOnboarding: true, projectOnboardingSeenCount: 1 };
    const projects = { [projectDir]: trusted, [realpathSync(projectDir)]: trusted };
    writeFileSync(
      join(home, ".claude.json"),
      JSON.stringify({
        hasCompletedOnboarding: true,
        lastOnboardingVersion: VERSION,
        theme: "dark",
        autoUpdates: false,
        // Claude Code remembers an approved key by its last 20 characters.
        customApiKeyResponses: { approved: [API_KEY.slice(-20)], rejected: [] },
        projects,
      }),
    );
  },

  commandLine(binaryPath, serviceUrl) {
    const env = {
      ANTHROPIC_BASE_URL: serviceUrl,
      ANTHROPIC_API_KEY: API_KEY,
      CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC: "1",
      DISABLE_AUTOUPDATER: "1",
      // Otherwise it clones Anthropic's plugin marketplace from GitHub at start-up.
      CLAUDE_CODE_DISABLE_OFFICIAL_MARKETPLACE_AUTOINSTALL: "1",
    };
    const assignments = Object.entries(env).map(([name, value]) => `${name}=${shellQuote(value)}`);
    // Auto mode is this release's default; manual mode asks before a Bash command that is not read-only.
    return [...assignments, shellQuote(binaryPath), "--permission-mode", "manual"].join(" ");
  },

  readyText: "? for shortcuts",
  workingText: "esc to interrupt",
  approval: { askedText: "Do you want to proceed?", approveKeys: "1", needsEnter: false },
};
