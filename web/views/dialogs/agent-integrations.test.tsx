// @vitest-environment jsdom
import { fireEvent, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import type { AgentIntegrationStatus } from "../../platform/integrations";
import { AgentIntegrations } from "./agent-integrations";
import { createDialogFixture, settle, type DialogFixture } from "./dialog.fixture";

let fixture: DialogFixture;

afterEach(async () => {
  await fixture.dispose();
});

const PLAN = "Create /home/u/.gemini/settings.json:\n{\n  \"hooks\": {}\n}\n";

async function open(statuses: AgentIntegrationStatus[][], plan: (args: Record<string, unknown>) => unknown) {
  fixture = createDialogFixture();
  let asked = 0;
  fixture.bridge.answer("integrations.status", () => statuses[Math.min(asked++, statuses.length - 1)]);
  fixture.bridge.answer("integrations.plan", plan);
  fixture.bridge.answer("integrations.apply", () => null);
  fixture.render(<AgentIntegrations />);
  await settle();
}

const row = (agent: string, hooks: AgentIntegrationStatus["hooks"], found = true): AgentIntegrationStatus => ({
  agent: agent as AgentIntegrationStatus["agent"],
  foundAt: found ? `/usr/bin/${agent}` : null,
  version: found ? "1.0.0" : "",
  hooks,
});

describe("agent integrations in the settings", () => {
  it("shows each agent, writes only after the plan shown was confirmed, and shows the new state", async () => {
    await open(
      [
        [row("claude", "installed"), row("codex", "not installed", false), row("gemini", "not installed")],
        [row("claude", "installed"), row("codex", "not installed", false), row("gemini", "installed")],
      ],
      () => ({ description: PLAN, changes: 1 }),
    );
    const rows = [...document.querySelectorAll(".settings-integration-row")].map((element) => element.textContent);
    expect(rows[0]).toContain("Claude Code1.0.0hooks installed");
    expect(rows[1]).toContain("not found on PATH");
    expect(document.querySelectorAll(".settings-integration-remove")).toHaveLength(1);
    fireEvent.click(document.querySelector('[data-agent="gemini"] .settings-integration-install')!);
    await settle();
    expect(fixture.bridge.callsOf("integrations.plan")).toEqual([{ agent: "gemini", action: "install", chain: false }]);
    expect(document.querySelector(".settings-integration-plan-text")!.textContent).toBe(PLAN);
    expect(fixture.bridge.callsOf("integrations.apply")).toEqual([]);
    fireEvent.click(screen.getByText("Write these hooks"));
    await settle();
    expect(fixture.bridge.callsOf("integrations.apply")).toEqual([{ agent: "gemini", action: "install", description: PLAN, chain: false }]);
    expect(document.querySelector(".settings-integration-plan")).toBeNull();
    expect(document.querySelector('[data-agent="gemini"]')!.textContent).toContain("hooks installed");
  });

  it("writes nothing when the plan is cancelled, shows why a file is refused, and offers to chain the user's notify", async () => {
    let refuse = false;
    await open([[row("codex", "not installed")]], (args) => {
      if (refuse && args.chain !== true) {
        throw new Error("Pimlet leaves /home/u/.codex/config.toml alone: it sets a notify program of its own already (notify = [\"mine\"]); Pimlet can run it after its own (install codex --chain)");
      }
      return { description: PLAN, changes: 1 };
    });
    fireEvent.click(document.querySelector(".settings-integration-install")!);
    await settle();
    fireEvent.click(screen.getByText("Cancel"));
    await settle();
    refuse = true;
    fireEvent.click(document.querySelector(".settings-integration-install")!);
    await settle();
    expect(document.querySelector(".settings-integration-problem")!.textContent).toContain("notify program of its own");
    expect(fixture.bridge.callsOf("integrations.apply")).toEqual([]);
    fireEvent.click(screen.getByText("Install, then run yours…"));
    await settle();
    fireEvent.click(screen.getByText("Write these hooks"));
    await settle();
    expect(fixture.bridge.callsOf("integrations.apply")).toEqual([{ agent: "codex", action: "install", description: PLAN, chain: true }]);
  });
});
