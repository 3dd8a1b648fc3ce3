// Gemini CLI set up to talk to the stand-in Gemini API with a made-up API key, starting straight at
// its prompt: the API key sign-in chosen, the project folder trusted, and nothing that phones home
// or stops to show news first.
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { startGeminiStandIn } from "../model-services/gemini-generate-content.js";

// With the default "low" error verbosity an overloaded model is retried without end and without a
// word; "full" asks "Keep trying / Stop" once the attempts run out, a few seconds in.
const SETTINGS = {
  security: { auth: { selectedType: "gemini-api-key" } },
  general: { enableAutoUpdate: false, enableAutoUpdateNotification: false, maxAttempts: 2 },
  privacy: { usageStatisticsEnabled: false },
  telemetry: { enabled: false },
  ui: { hideTips: true, hideBanner: true, showCompatibilityWarnings: false, errorVerbosity: "full" },
  ide: { enabled: false, hasSeenNudge: true },
};

export const geminiAgent = {
  name: "gemini",
  pkg: "@google/gemini-cli@0.61.0",
  binary: "gemini",
  startService: startGeminiStandIn,
  prepare(home, { projectDir }) {
    const dir = join(home, ".gemini");
    mkdirSync(dir, { recursive: true });
    writeFileSync(join(dir, "settings.json"), JSON.stringify(SETTINGS, null, 2));
    writeFileSync(join(dir, "trustedFolders.json"), JSON.stringify({ [projectDir]: "TRUST_FOLDER" }, null, 2));
  },
  commandLine(binaryPath, serviceUrl) {
    return `GEMINI_API_KEY=stand-in-key GOOGLE_GEMINI_BASE_URL=${serviceUrl} ${binaryPath}`;
  },
  readyText: "Type your message or @path/to/file",
  workingText: "esc to cancel",
  approval: { askedText: "Allow execution of", approveKeys: "1", needsEnter: false },
};
