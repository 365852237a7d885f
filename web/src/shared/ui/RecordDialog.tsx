import type { ReactNode } from 'react';
import { useT } from '../i18n/language';
import { useAction } from './action';
import { Button, DialogButtons, useProblem } from './controls';
import { Dialog, type DialogWidth } from './Dialog';

/** What a button asks of the program, and the toast once it is done. */
export interface RecordAction {
  run: () => Promise<unknown>;
  done: string;
}

/** The typed values as the row to store, or the sentence (already translated) that says why they cannot be stored. */
export type RecordCheck<Row> = { row: Row } | { problem: string };

/** What Save stores once the typed values pass their check, and the toast once it is done. */
export interface RecordSave<Row> {
  run: (row: Row) => Promise<unknown>;
  done: string;
}

/**
 * The dialog of one stored record: Delete for a stored record, Cancel and
 * Save. It closes only once the program stored the change and the screen has
 * read its lists again, so a refusal leaves the typed values in place. While
 * the typed values cannot be stored, Save is off and the reason shows below
 * the fields, read out as Save's description.
 */
export function RecordDialog<Row>({
  title,
  width = 'small',
  remove,
  check,
  save,
  onDone,
  onClose,
  children,
}: {
  title: string;
  width?: DialogWidth;
  remove?: RecordAction;
  check: RecordCheck<Row>;
  save: RecordSave<Row>;
  onDone: () => Promise<void>;
  onClose: () => void;
  children: ReactNode;
}) {
  const t = useT();
  const run = useAction();
  const problem = 'problem' in check ? check.problem : null;
  const { note, action } = useProblem(problem, 'record-problem');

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
          <DialogButtons
            onCancel={onClose}
            {...action({})}
            onClick={() => 'row' in check && finish({ run: () => save.run(check.row), done: save.done })}
          >
            {t('Save')}
          </DialogButtons>
        </>
      }
    >
      <div className="record-fields">
        {children}
        {note}
      </div>
    </Dialog>
  );
}
