// Names proposed for a new worktree: short, distinct words that read well as a branch name.
const WORDS = [
  "otter", "heron", "lynx", "finch", "badger", "marten", "puffin", "ibis", "koala", "gecko",
  "raven", "stoat", "tapir", "wren", "bison", "civet", "dingo", "egret", "ferret", "gannet",
  "hare", "jackal", "kestrel", "lemur", "moose", "newt", "ocelot", "panda", "quail", "robin",
] as const;

/** The first word not already used by one of `taken`, with a number after it once all are. */
export function proposeWorktreeName(taken: ReadonlySet<string>): string {
  for (let round = 1; ; round += 1) {
    for (const word of WORDS) {
      const name = round === 1 ? word : `${word}-${round}`;
      if (!taken.has(name)) return name;
    }
  }
}
