import { removeAttachment, toggleAttachmentExpand } from "../../state/attachments/attachments";
import { useTabContent, useTabSession } from "../bindings/use-tabs";
import { AttachmentChip } from "./attachment-chip";

/** The attachments that will go with the tab's next prompt, drawn above the composer. */
export function AttachmentChips({ tabId }: { tabId: string }) {
  const session = useTabSession(tabId);
  const tab = useTabContent(tabId);
  if (!session || !tab || tab.attachments.length === 0) return null;
  return (
    <div className="attach-chips">
      {tab.attachments.map((attachment) => (
        <AttachmentChip
          key={attachment.id}
          attachment={attachment}
          onToggleExpand={() => toggleAttachmentExpand(session, attachment.id)}
          onRemove={() => removeAttachment(session, attachment.id)}
        />
      ))}
    </div>
  );
}
