import { useContext, useEffect, useState } from 'react';
import { kCloseRequested, listen, shellWindow } from '../shared/bridge';
import { useT } from '../shared/i18n/language';
import { GuardContext, mayLeave } from '../shared/navigation';
import { useFeatures } from '../shared/settings';
import { Button } from '../shared/ui/controls';
import { Dialog } from '../shared/ui/Dialog';

/** Every close of the window asks first: billing stops on this PC until Lumvaro opens again. */
export function CloseGuard() {
  const t = useT();
  const { kot, captain } = useFeatures();
  const guards = useContext(GuardContext);
  const [asking, setAsking] = useState(false);
  const [closing, setClosing] = useState(false);

  useEffect(() => listen(kCloseRequested, () => setAsking(true)), []);

  if (!asking) return null;

  const close = async () => {
    setClosing(true);
    if (guards.shellShown() && !(await mayLeave(guards))) {
      setClosing(false);
      setAsking(false);
      return;
    }
    try {
      await shellWindow.destroy();
    } catch {
      setClosing(false);
    }
  };

  const text = t('Billing stops on this PC until Lumvaro is opened again.');
  return (
    <Dialog
      title={t('Close Lumvaro?')}
      onClose={() => setAsking(false)}
      width="small"
      footer={
        <>
          <Button onClick={() => setAsking(false)}>{t('Keep open')}</Button>
          <Button variant="primary" disabled={closing} onClick={close}>
            {closing ? t('Closing…') : t('Close Lumvaro')}
          </Button>
        </>
      }
    >
      <p className="dialog-text">
        {kot || captain ? `${text} ${t('Waiter phones and the kitchen display also stop working.')}` : text}
      </p>
    </Dialog>
  );
}
