import { Download } from 'lucide-react';
import { useT } from '../../shared/i18n/language';
import { Dialog } from '../../shared/ui/Dialog';
import { Button, DialogButtons } from '../../shared/ui/controls';
import { APP_VERSION, type BeforeInstall, type UpdateState } from '../../shared/update';
import { UpdateProgress } from './overlays';

export function UpdateDialog({
  state,
  beforeInstall,
  onClose,
}: {
  state: UpdateState;
  beforeInstall?: BeforeInstall;
  onClose: () => void;
}) {
  const t = useT();
  const { update, phase, progress } = state;
  if (!update) return null;
  const busy = phase === 'downloading' || phase === 'installing';
  const updateNow = async () => {
    if ((await beforeInstall?.()) === false) return;
    await state.install();
  };
  return (
    <Dialog
      title={t('Update Lumvaro')}
      width="medium"
      // An update under way cannot be walked away from.
      onClose={busy ? () => {} : onClose}
      footer={
        busy ? (
          <Button variant="primary" disabled>
            {t('Updating…')}
          </Button>
        ) : (
          <DialogButtons onCancel={onClose} cancelText={t('Later')} onClick={() => void updateNow()}>
            {t('Update now')}
          </DialogButtons>
        )
      }
    >
      <div className="update-head">
        <Download size={28} className="update-icon" aria-hidden />
        <div>
          <div className="update-version">Lumvaro {update.version}</div>
          <div className="update-current">{t('You have {version}', { version: APP_VERSION })}</div>
        </div>
      </div>
      {update.body ? <div className="update-notes">{update.body}</div> : null}
      {busy ? (
        <UpdateProgress phase={phase} progress={progress} />
      ) : (
        <p className="update-line">
          {t('Takes about a minute. Bills, menu and settings stay as they are, and a backup is taken first. Best done when the restaurant is quiet.')}
        </p>
      )}
    </Dialog>
  );
}
