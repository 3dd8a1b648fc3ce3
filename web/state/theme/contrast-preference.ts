// The minimum contrast at which terminal colours are drawn, saved in "preferences.json". Every
// window draws terminal colours, so a choice made in one (the settings window) is shown by all.
import { emitToAllWindows, listenEvent } from "../../platform/events";
import { DEFAULT_MINIMUM_CONTRAST, NO_MINIMUM_CONTRAST } from "./contrast";
import { SharedPreference } from "../stores/shared-preference";

export const MINIMUM_CONTRAST_KEY = "minimumContrast";

/** The choices offered: off, then the ratios terminals with such a setting commonly offer. */
export const MINIMUM_CONTRAST_CHOICES: readonly number[] = [NO_MINIMUM_CONTRAST, 3, 4.5, 7];

function isChoice(value: unknown): value is number {
  return typeof value === "number" && MINIMUM_CONTRAST_CHOICES.includes(value);
}

export class ContrastPreference extends SharedPreference<number> {
  constructor() {
    super(MINIMUM_CONTRAST_KEY, DEFAULT_MINIMUM_CONTRAST);
  }

  get ratio(): number {
    return this.value;
  }

  async setRatio(ratio: number): Promise<void> {
    if (isChoice(ratio)) await this.choose(ratio);
  }

  protected accepts(value: unknown): value is number {
    return isChoice(value);
  }

  protected listen(heard: (value: unknown, source: string) => void): void {
    listenEvent("pimlet:minimum-contrast-changed", ({ ratio, source }) => heard(ratio, source));
  }

  protected broadcast(ratio: number, source: string): Promise<void> {
    return emitToAllWindows("pimlet:minimum-contrast-changed", { ratio, source });
  }
}

/** This page's choice. */
export const contrastPreference = new ContrastPreference();
