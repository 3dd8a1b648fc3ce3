import { useCallback, useState } from "react";
import {
  DEFAULT_COMMAND_COLOR,
  DEFAULT_COMMAND_ICON,
  type NewCommandFields,
  type SavedCommand,
} from "../../state/library/command-library";
import { ColorChoices } from "./color-choices";
import { CommandPreview } from "./command-preview";
import { DialogFrame } from "./dialog-frame";
import { IconPicker } from "./icon-picker";
import { useEscapeKey } from "./use-escape-key";

export type CommandEditorValues = NewCommandFields;

export interface CommandEditorProps {
  title: string;
  /** The command being edited; none for a new one. */
  command?: SavedCommand;
  /** The command text a new command starts with. */
  initialCommandText?: string;
  saveLabel: string;
  onSave: (values: CommandEditorValues) => void;
  onCancel: () => void;
}

function initialValues(props: CommandEditorProps): CommandEditorValues {
  const existing = props.command;
  if (existing) {
    return {
      name: existing.name,
      command: existing.command,
      description: existing.description,
      icon: existing.icon,
      color: existing.color,
      pinned: existing.pinned,
      folderId: existing.folderId,
    };
  }
  return {
    name: "",
    command: props.initialCommandText ?? "",
    description: "",
    icon: DEFAULT_COMMAND_ICON,
    color: DEFAULT_COMMAND_COLOR,
    pinned: true,
    folderId: null,
  };
}

/** The form shared by the new-command and edit-command windows. */
export function CommandEditor(props: CommandEditorProps) {
  const [values, setValues] = useState<CommandEditorValues>(() => initialValues(props));
  const [iconPopoverOpen, setIconPopoverOpen] = useState(false);
  const update = (changes: Partial<CommandEditorValues>) => setValues((current) => ({ ...current, ...changes }));
  const canSave = values.name.trim() !== "" && values.command.trim() !== "";

  // The window's Escape first closes the emoji grid, and only then cancels.
  useEscapeKey(() => {
    if (iconPopoverOpen) setIconPopoverOpen(false);
    else props.onCancel();
  });

  const save = () => {
    if (!canSave) return;
    props.onSave({
      ...values,
      name: values.name.trim(),
      command: values.command.trim(),
      description: values.description.trim(),
    });
  };

  const onPopoverChange = useCallback((open: boolean) => setIconPopoverOpen(open), []);

  return (
    <DialogFrame title={props.title}>
      <div className="cmdsheet-head">
        <IconPicker icon={values.icon} open={iconPopoverOpen} onOpenChange={onPopoverChange} onPick={(icon) => update({ icon })} />
        <input
          className="sb-sheet-input"
          placeholder="Name (e.g. Deploy)"
          autoFocus
          value={values.name}
          onChange={(event) => update({ name: event.target.value })}
        />
      </div>
      <input
        className="sb-sheet-input sb-sheet-mono"
        placeholder="Command (e.g. npm run deploy)"
        value={values.command}
        onChange={(event) => update({ command: event.target.value })}
      />
      <input
        className="sb-sheet-input"
        placeholder="Description (optional)"
        value={values.description}
        onChange={(event) => update({ description: event.target.value })}
      />
      <div className="cmdsheet-row">
        <span className="cmdsheet-row-label">Color</span>
        <ColorChoices color={values.color} onPick={(color) => update({ color })} />
      </div>
      <label className="cmdsheet-toggle">
        <input type="checkbox" checked={values.pinned} onChange={(event) => update({ pinned: event.target.checked })} />
        Show as quick action in every terminal
      </label>
      <CommandPreview icon={values.icon} name={values.name} color={values.color} />
      <div className="child-actions">
        <button type="button" className="child-btn" onClick={props.onCancel}>
          Cancel
        </button>
        <button type="button" className="child-btn primary" disabled={!canSave} onClick={save}>
          {props.saveLabel}
        </button>
      </div>
    </DialogFrame>
  );
}
