import { ShieldCheck } from 'lucide-react';
import { useState } from 'react';
import { api } from '../../shared/api';
import { errorText } from '../../shared/errors';
import { useT } from '../../shared/i18n/language';
import { approvalLabels } from '../../shared/permissions';
import { Button } from '../../shared/ui/controls';
import { Dialog } from '../../shared/ui/Dialog';
import { PinPad } from '../../shared/ui/PinPad';
import type { Approved } from '../../shared/session';

/**
 * Asks for the PIN of someone who may approve; hands back that person with the
 * PIN, which the approved action's command checks again, or null when cancelled.
 */
export function ApprovalBox({ actionKey, onDone }: { actionKey: string; onDone: (approved: Approved | null) => void }) {
  const t = useT();
  const [error, setError] = useState('');
  const [errorSeq, setErrorSeq] = useState(0);
  const [busy, setBusy] = useState(false);

  const submit = async (pin: string) => {
    setBusy(true);
    try {
      const approver = await api.verifyApprover(pin);
      onDone({ approver, pin });
    } catch (failure) {
      setError(errorText(failure));
      setErrorSeq((n) => n + 1);
      setBusy(false);
    }
  };

  return (
    <Dialog title={t('Manager approval')} onClose={() => onDone(null)} width="small">
      <div className="approval-band">
        <ShieldCheck size={20} aria-hidden />
        <span>{t(approvalLabels[actionKey] ?? actionKey)}</span>
      </div>
      <PinPad onSubmit={submit} error={error} errorSeq={errorSeq} busy={busy} />
      <div className="approval-foot">
        <Button variant="ghost" onClick={() => onDone(null)}>
          {t('Cancel')}
        </Button>
      </div>
    </Dialog>
  );
}
