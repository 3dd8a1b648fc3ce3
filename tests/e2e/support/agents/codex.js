// Codex CLI pointed at the Responses stand-in: a provider of our own in ~/.codex/config.toml, so
// no OpenAI sign-in, and the project trusted up front so no dialog stands before the prompt.
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { startResponsesStandIn } from "../model-services/openai-responses.js";

const KEY_VARIABLE = "STAND_IN_OPENAI_KEY";

const quote = (text) => JSON.stringify(String(text));

// A model Codex knows keeps the start-up free of a missing-metadata warning and gives it the plain
// exec_command tool; newer ones run commands through a JavaScript tool instead. Its upgrade offer
// is marked as seen below.
function configToml({ projectDir, serviceUrl }) {
  return `model = "gpt-5.5"
model_provider = "stand-in"
# Codex asks the user when the model wants a command run outside the sandbox. The sandbox is
# bubblewrap, which needs user namespaces; the approved command runs outside it anyway.
approval_policy = "on-request"
sandbox_mode = "workspace-write"
check_for_update_on_startup = false

[model_providers.stand-in]
name = "Stand-in"
base_url = ${quote(serviceUrl)}
wire_api = "responses"
env_key = ${quote(KEY_VARIABLE)}
# One request per turn: Codex would otherwise send an overloaded turn a second time.
request_max_retries = 0
stream_max_retries = 0

[projects.${quote(projectDir)}]
trust_level = "trusted"

[analytics]
enabled = false

# Each of these reaches for GitHub or ChatGPT on start, and the tests have no network.
[features]
plugins = false
remote_plugin = false
apps = false
in_app_updates = false

[feedback]
enabled = false

# Tips between turns would change what the screen shows from run to run.
[tui]
show_tooltips = false

[notice]
hide_full_access_warning = true
hide_world_writable_warning = true
hide_rate_limit_model_nudge = true

[notice.model_migrations]
"gpt-5.5" = "gpt-6-sol"
`;
}

export const codexAgent = {
  name: "codex",
  pkg: "@openai/codex@0.172.0",
  binary: "codex",
  startService: startResponsesStandIn,
  prepare(home, { projectDir, serviceUrl }) {
    const codexHome = join(home, ".codex");
    mkdirSync(codexHome, { recursive: true });
    writeFileSync(join(codexHome, "config.toml"), configToml({ projectDir, serviceUrl }));
  },
  // --no-daemon keeps Codex from leaving a shared background server behind after the tab closes;
  // --strict-config turns a key this version no longer reads into an error instead of a quiet change.
  commandLine: (binaryPath) => `${KEY_VARIABLE}=stand-in-key ${binaryPath} --no-daemon --strict-config`,
  // The input's placeholder shows before the session has loaded (and under a trust dialog); this
  // footer only once it has. Both stay on screen during a turn.
  readyText: "← for agents · ? for shortcuts",
  // Shown until the first words of the answer stream in.
  workingText: "esc to interrupt",
  approval: { askedText: "Would you like to run", approveKeys: "y", needsEnter: false },
};
