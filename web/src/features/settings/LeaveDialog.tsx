import { useT } from '../../shared/i18n/language';
import { Button } from '../../shared/ui/controls';
import { Dialog } from '../../shared/ui/Dialog';
import type { Change } from './schema';

/** Asked before leaving the settings with unsaved changes. */
export function LeaveDialog({
  changes,
  onStay,
  onDrop,
  onSave,
}: {
  changes: readonly Change[];
  onStay: () => void;
  onDrop: () => void;
  onSave: () => void;
}) {
  const t = useT();
  return (
    <Dialog
      title={t('Save changes?')}
      width="medium"
      onClose={onStay}
      footer={
        <>
          <Button variant="ghost" onClick={onStay}>
            {t('Cancel')}
          </Button>
          <Button onClick={onDrop}>{t("Don't save")}</Button>
          <Button variant="primary" onClick={onSave}>
            {t('Save')}
          </Button>
        </>
      }
    >
      <p className="dialog-text">{t("You changed these settings but haven't saved them:")}</p>
      <ul className="settings-changes">
        {changes.map((change) => (
          <li key={change.key}>
            <span className="settings-change-label">{change.label}</span>
            <s>{change.from}</s>
            <span> → </span>
            <strong>{change.to}</strong>
          </li>
        ))}
      </ul>
    </Dialog>
  );
}
