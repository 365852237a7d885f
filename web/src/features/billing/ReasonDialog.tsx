import { useState } from 'react';
import { useT } from '../../shared/i18n/language';
import { charCount } from '../../shared/menuRules';
import { kMaxReasonChars } from '../../shared/orders';
import { DialogButtons, Field, TextInput } from '../../shared/ui/controls';
import { Dialog } from '../../shared/ui/Dialog';
import './dialogs.css';

/**
 * Asks for a reason (NC bill, cancelled order). Texts come translated. It
 * never closes itself: the caller closes it once the action went ahead, and
 * a refused approval leaves it open with the reason typed. A reason the
 * program would not store is refused here, before the caller asks anyone to
 * approve it.
 */
export function ReasonDialog({
  title,
  label,
  placeholder,
  confirmText,
  onConfirm,
  onClose,
}: {
  title: string;
  label: string;
  placeholder: string;
  confirmText: string;
  onConfirm: (reason: string) => void;
  onClose: () => void;
}) {
  const t = useT();
  const [reason, setReason] = useState('');
  const [waiting, setWaiting] = useState(false);

  const text = reason.trim();
  const count = charCount(text);
  const problem = !text
    ? t('Type a reason.')
    : count > kMaxReasonChars
      ? t('A reason may have at most {n} characters; this one has {count}.', { n: kMaxReasonChars, count })
      : null;

  const confirm = () => {
    if (problem || waiting) return;
    const answer: unknown = onConfirm(text);
    // A caller that answers a promise (an approval, then the action) gets one confirmation at a time.
    if (answer instanceof Promise) {
      setWaiting(true);
      answer.finally(() => setWaiting(false)).catch(() => {});
    }
  };

  return (
    <Dialog
      title={title}
      onClose={onClose}
      width="small"
      footer={
        <DialogButtons onCancel={onClose} cancelText={t('Back')} disabled={waiting} problem={problem} onClick={confirm}>
          {confirmText}
        </DialogButtons>
      }
    >
      <Field label={label}>
        <TextInput autoComplete="off" value={reason} placeholder={placeholder} onChange={(event) => setReason(event.target.value)} />
      </Field>
    </Dialog>
  );
}
