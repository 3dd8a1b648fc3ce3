// The agents' hooks that let Pimlet know their exact state: the same code as
// `pimlet integrations` on the command line.
import { invoke } from "./bridge";

export type HooksState = "installed" | "not installed" | "out of date";

export interface AgentIntegrationStatus {
  agent: "claude" | "codex" | "gemini";
  /** Where the agent was found on PATH, or null. */
  foundAt: string | null;
  version: string;
  hooks: HooksState;
}

export type IntegrationAction = "install" | "remove";

export interface IntegrationPlan {
  /** Exactly what will be written to which file, as the user is shown it. */
  description: string;
  changes: number;
}

export async function integrationsStatus(): Promise<AgentIntegrationStatus[]> {
  return (await invoke("integrations.status")) as AgentIntegrationStatus[];
}

/** `chain`: keep a notify program of the user's (Codex) and run it after Pimlet's. */
export async function planIntegration(agent: string, action: IntegrationAction, chain = false): Promise<IntegrationPlan> {
  return (await invoke("integrations.plan", { agent, action, chain })) as IntegrationPlan;
}

/** Writes the plan the user was shown; refused when the files changed since. */
export async function applyIntegration(agent: string, action: IntegrationAction, description: string, chain = false): Promise<void> {
  await invoke("integrations.apply", { agent, action, description, chain });
}
