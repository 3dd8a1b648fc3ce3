import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge, type FakeBridge } from "../../platform/fake-bridge";
import { ContrastPreference } from "./contrast-preference";
import { saveAllStores } from "../stores/stores";

let fake: FakeBridge;
beforeEach(() => {
  fake = installFakeBridge();
});
afterEach(async () => {
  await saveAllStores();
  fake.uninstall();
});

describe("ContrastPreference", () => {
  it.each<[string, Record<string, unknown>, number]>([
    ["nothing stored draws at 3:1", {}, 3],
    ["a stored 4.5 is read", { minimumContrast: 4.5 }, 4.5],
    ["a stored 1 is off", { minimumContrast: 1 }, 1],
    ["a ratio that is not one of the choices is ignored", { minimumContrast: 2.2 }, 3],
    ["a value that is no number is ignored", { minimumContrast: "high" }, 3],
  ])("%s", async (_name, stored, ratio) => {
    fake.seedStore("preferences.json", stored);
    const preference = new ContrastPreference();
    await preference.init();
    expect(preference.ratio).toBe(ratio);
  });

  it("saves a choice at once, and another window takes it up without reading the file", async () => {
    const settings = new ContrastPreference();
    const terminals = new ContrastPreference();
    await settings.init();
    await terminals.init();
    const redraw = vi.fn();
    terminals.subscribe(redraw);

    await settings.setRatio(1);
    expect(fake.savedFile("preferences.json")).toMatchObject({ minimumContrast: 1 });
    await vi.waitFor(() => expect(terminals.ratio).toBe(1));
    expect(redraw).toHaveBeenCalledTimes(1);
  });
});
