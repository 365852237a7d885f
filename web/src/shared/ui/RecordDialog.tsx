import type { ReactNode } from 'react';
import { useT } from '../i18n/language';
import { useAction } from './action';
import { Button, DialogButtons } from './controls';
import { Dialog, type DialogWidth } from './Dialog';

/** What a button asks of the program, and the toast once it is done. */
export interface RecordAction {
  run: () => Promise<unknown>;
  done: string;
}

/**
 * The dialog of one stored record: Delete for a stored record, Cancel and
 * Save. It closes only once the program stored the change and the screen has
 * read its lists again, so a refusal leaves the typed values in place.
 */
export function RecordDialog({
  title,
  width = 'small',
  remove,
  save,
  onDone,
  onClose,
  children,
}: {
  title: string;
  width?: DialogWidth;
  remove?: RecordAction;
  /** Absent while the typed values cannot be saved. */
  save?: RecordAction;
  onDone: () => Promise<void>;
  onClose: () => void;
  children: ReactNode;
}) {
  const t = useT();
  const run = useAction();

  const finish = async ({ run: action, done: text }: RecordAction) => {
    const done = await run(async () => {
      await action();
      await onDone();
      return true;
    }, text);
    if (done) onClose();
  };

  return (
    <Dialog
      title={title}
      width={width}
      onClose={onClose}
      footer={
        <>
          {remove ? (
            <Button variant="ghost" className="record-delete" onClick={() => finish(remove)}>
              {t('Delete')}
            </Button>
          ) : null}
          <DialogButtons onCancel={onClose} disabled={!save} onClick={() => save && finish(save)}>
            {t('Save')}
          </DialogButtons>
        </>
      }
    >
      <div className="record-fields">{children}</div>
    </Dialog>
  );
}
