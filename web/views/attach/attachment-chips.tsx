import { useTabContent, useTabManager } from "../bindings/use-tabs";
import { AttachmentChip } from "./attachment-chip";

/** The attachments that will go with the tab's next prompt, drawn above the composer. */
export function AttachmentChips({ tabId }: { tabId: string }) {
  const manager = useTabManager();
  const tab = useTabContent(tabId);
  if (!tab || tab.attachments.length === 0) return null;
  return (
    <div className="attach-chips">
      {tab.attachments.map((attachment) => (
        <AttachmentChip
          key={attachment.id}
          attachment={attachment}
          onToggleExpand={() => manager.toggleAttachmentExpand(tabId, attachment.id)}
          onRemove={() => manager.removeAttachment(tabId, attachment.id)}
        />
      ))}
    </div>
  );
}
