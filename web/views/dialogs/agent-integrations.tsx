import { useCallback, useEffect, useState } from "react";
import {
  applyIntegration,
  integrationsStatus,
  planIntegration,
  type AgentIntegrationStatus,
  type IntegrationAction,
} from "../../platform/integrations";

const AGENT_NAMES: Record<AgentIntegrationStatus["agent"], string> = {
  claude: "Claude Code",
  codex: "Codex CLI",
  gemini: "Gemini CLI",
};

interface Pending {
  agent: AgentIntegrationStatus["agent"];
  action: IntegrationAction;
  chain: boolean;
  description: string;
}

/** A refusal that chaining the user's own program would lift. */
interface Refusal {
  text: string;
  chainable: AgentIntegrationStatus["agent"] | null;
}

function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/**
 * One row per agent: found or not, its hooks' state, and Install… / Remove. Nothing is written
 * before the user has seen exactly what and confirmed it.
 */
export function AgentIntegrations() {
  const [rows, setRows] = useState<AgentIntegrationStatus[] | null>(null);
  const [pending, setPending] = useState<Pending | null>(null);
  const [problem, setProblem] = useState<Refusal | null>(null);
  const refuse = (error: unknown, agent: AgentIntegrationStatus["agent"] | null = null): void => {
    const text = errorText(error);
    setProblem({ text, chainable: agent === "codex" && text.includes("--chain") ? agent : null });
  };

  const refresh = useCallback(() => {
    integrationsStatus()
      .then(setRows)
      .catch((error: unknown) => refuse(error));
  }, []);
  useEffect(refresh, [refresh]);

  const plan = (agent: AgentIntegrationStatus["agent"], action: IntegrationAction, chain = false) => {
    setProblem(null);
    planIntegration(agent, action, chain)
      .then((planned) => {
        if (planned.changes === 0) refresh();
        else setPending({ agent, action, chain, description: planned.description });
      })
      .catch((error: unknown) => refuse(error, agent));
  };

  const confirm = () => {
    if (!pending) return;
    applyIntegration(pending.agent, pending.action, pending.description, pending.chain)
      .then(() => {
        setPending(null);
        refresh();
      })
      .catch((error: unknown) => {
        setPending(null);
        refuse(error);
      });
  };

  return (
    <section className="settings-group settings-integrations">
      <div className="settings-group-label">Agent integrations</div>
      {rows === null && problem === null && <div className="settings-hint">Looking for the agents…</div>}
      {rows?.map((row) => (
        <div key={row.agent} className="settings-row settings-integration-row" data-agent={row.agent}>
          <span className="settings-integration-name">{AGENT_NAMES[row.agent]}</span>
          <span className="settings-integration-found">
            {row.foundAt === null ? "not found on PATH" : row.version !== "" ? row.version : "found"}
          </span>
          <span className="settings-integration-hooks">hooks {row.hooks}</span>
          <span className="pane-spacer" />
          <button type="button" className="settings-integration-install" onClick={() => plan(row.agent, "install")}>
            {row.hooks === "out of date" ? "Update…" : "Install…"}
          </button>
          {row.hooks !== "not installed" && (
            <button type="button" className="settings-integration-remove" onClick={() => plan(row.agent, "remove")}>
              Remove
            </button>
          )}
        </div>
      ))}
      {pending && (
        <div className="settings-integration-plan" role="dialog" aria-label="What will be written">
          <pre className="settings-integration-plan-text">{pending.description}</pre>
          <div className="settings-integration-plan-buttons">
            <button type="button" onClick={() => setPending(null)}>
              Cancel
            </button>
            <button type="button" className="settings-integration-confirm" onClick={confirm}>
              {pending.action === "install" ? "Write these hooks" : "Remove Pimlet's hooks"}
            </button>
          </div>
        </div>
      )}
      {problem !== null && (
        <div className="settings-hint settings-integration-problem">
          {problem.text}
          {problem.chainable !== null && (
            <button type="button" className="settings-integration-chain" onClick={() => plan(problem.chainable!, "install", true)}>
              Install, then run yours…
            </button>
          )}
        </div>
      )}
      <div className="settings-hint">
        With its hooks installed, an agent tells Pimlet exactly what it does instead of Pimlet reading its screen.
      </div>
    </section>
  );
}
