import { MINIMUM_CONTRAST_CHOICES } from "../../state/theme/contrast-preference";
import { NO_MINIMUM_CONTRAST } from "../../state/theme/contrast";
import { useMinimumContrast } from "../bindings/use-contrast";

function choiceLabel(ratio: number): string {
  return ratio === NO_MINIMUM_CONTRAST ? "Off" : `${ratio}:1`;
}

/** The minimum contrast at which terminal colours are drawn, in the transcript and the live terminal. */
export function ContrastSetting() {
  const { ratio, preference } = useMinimumContrast();
  return (
    <section className="settings-group">
      <div className="settings-group-label" id="settings-contrast-label">
        Minimum contrast
      </div>
      <div className="settings-contrast-picker" role="radiogroup" aria-labelledby="settings-contrast-label">
        {MINIMUM_CONTRAST_CHOICES.map((choice) => (
          <button
            key={choice}
            type="button"
            role="radio"
            aria-checked={choice === ratio}
            className={choice === ratio ? "settings-contrast-option active" : "settings-contrast-option"}
            onClick={() => void preference.setRatio(choice)}
          >
            {choiceLabel(choice)}
          </button>
        ))}
      </div>
      <div className="settings-hint">Terminal colours too close to the background are drawn lighter or darker.</div>
    </section>
  );
}
