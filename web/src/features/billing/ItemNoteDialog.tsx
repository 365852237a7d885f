import { useRef, useState } from 'react';
import { useT } from '../../shared/i18n/language';
import { DialogButtons, TextInput } from '../../shared/ui/controls';
import { Dialog } from '../../shared/ui/Dialog';
import './dialogs.css';

/** Kitchen tickets are printed in English, so the note takes the English words whatever the screen language. */
export const quickNotes = ['Less spicy', 'Extra spicy', 'No onion', 'Jain', 'Less oil', 'Parcel'] as const;

export function addQuickNote(note: string, quick: string): string {
  return note.trim() ? `${note.trimEnd()}, ${quick}` : quick;
}

/** The kitchen note of one cart line; the cart may show its dish's name cut short, so here it is whole. */
export function ItemNoteDialog({
  dish,
  note,
  onSave,
  onClose,
}: {
  dish: string;
  note: string;
  onSave: (note: string) => void;
  onClose: () => void;
}) {
  const t = useT();
  const [text, setText] = useState(note);
  const box = useRef<HTMLDivElement>(null);

  return (
    <Dialog
      title={t('Item note')}
      onClose={onClose}
      width="small"
      footer={
        <DialogButtons
          onCancel={onClose}
          onClick={() => {
            onSave(text.trim());
            onClose();
          }}
        >
          {t('Save')}
        </DialogButtons>
      }
    >
      <div className="bill-dlg-stack" ref={box}>
        <p className="dialog-text">{dish}</p>
        <TextInput autoComplete="off" aria-label={t('Item note')} value={text} onChange={(event) => setText(event.target.value)} />
        <div className="bill-dlg-row">
          {quickNotes.map((quick) => (
            <button
              key={quick}
              type="button"
              className="bill-dlg-chip"
              onClick={() => {
                setText((current) => addQuickNote(current, quick));
                // Back to the field, so that Enter saves instead of adding the same note again.
                box.current?.querySelector('input')?.focus();
              }}
            >
              {t(quick)}
            </button>
          ))}
        </div>
      </div>
    </Dialog>
  );
}
