// Control characters in text a user sends: keys that do more than type themselves (Ctrl+U erases
// the line, an escape sequence moves the cursor). The composer shows them as visible symbols;
// the send road pastes them, where the program asked for pastes, or leaves them out.

/** C0 controls but tab and line feed, and DEL: the ones that act as keys. */
const ACTING_CONTROL = /[\x00-\x08\x0b-\x1f\x7f]/g;
const CONTROL_PICTURE = /[\u2400-\u2408\u240b-\u241f\u2421]/g;
const PICTURES_START = 0x2400;
const DELETE_PICTURE = 0x2421;

export function hasActingControls(text: string): boolean {
  ACTING_CONTROL.lastIndex = 0;
  return ACTING_CONTROL.test(text);
}

/** Each acting control as its Unicode control picture ("\x15" as "␕"), so it can be seen. */
export function showControls(text: string): string {
  return text.replace(ACTING_CONTROL, (control) => {
    const code = control.charCodeAt(0);
    return String.fromCharCode(code === 0x7f ? DELETE_PICTURE : PICTURES_START + code);
  });
}

/** The controls the pictures stand for: the text as the user pasted it. */
export function controlsFromPictures(text: string): string {
  return text.replace(CONTROL_PICTURE, (picture) => {
    const code = picture.charCodeAt(0);
    return String.fromCharCode(code === DELETE_PICTURE ? 0x7f : code - PICTURES_START);
  });
}

/** The text without its acting controls; tabs and line breaks stay. */
export function withoutControls(text: string): string {
  return text.replace(ACTING_CONTROL, "");
}

const ESCAPE_SEQUENCE = new RegExp(
  [
    // OSC, and DCS, SOS, PM and APC strings, up to their terminator (or the end of the text).
    "(?:\\x1b[\\]PX^_]|[\\x90\\x98\\x9d\\x9e\\x9f])[^\\x07\\x1b\\x9c]*(?:\\x07|\\x1b\\\\|\\x9c)?",
    // CSI, by escape or as one C1 character.
    "(?:\\x1b\\[|\\x9b)[\\x30-\\x3f]*[\\x20-\\x2f]*[\\x40-\\x7e]?",
    // Any other escape: its intermediates and final character.
    "\\x1b[\\x20-\\x2f]*[\\x30-\\x7e]?",
  ].join("|"),
  "g",
);
const OTHER_CONTROL = /[\x00-\x08\x0b-\x1f\x7f-\x9f]/g;

/**
 * Text as a screen shows it, for context written to a program: escape and control sequences,
 * and every control character but tab and line feed, taken out.
 */
export function plainText(text: string): string {
  return text.replace(/\r\n/g, "\n").replace(ESCAPE_SEQUENCE, "").replace(OTHER_CONTROL, "");
}
