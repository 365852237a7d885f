import { useRef, useState } from 'react';
import { errorText } from './errors';
import { billImageOn, feedbackOn, kOffline, onlineBillOn, sendBillOnWhatsApp } from './feedback';
import { useT } from './i18n/language';
import { drawBillImage } from './print/raster';
import { useSettings } from './settings';
import { Dialog } from './ui/Dialog';
import { Button, Field, TextInput, useProblem } from './ui/controls';
import { useToast } from './ui/toast';
import { whatsappNumberProblem } from './whatsapp';
import type { Order } from './records';

const pasteKeys = () => (/Mac|iPhone|iPad/.test(navigator.platform || navigator.userAgent) ? '⌘V' : 'Ctrl+V');

/** The clipboard may refuse a picture (no focus, no permission): the saved file is still there. */
async function copyPicture(png: Uint8Array): Promise<boolean> {
  try {
    if (typeof ClipboardItem === 'undefined' || !navigator.clipboard?.write) return false;
    const blob = new Blob([png as Uint8Array<ArrayBuffer>], { type: 'image/png' });
    await navigator.clipboard.write([new ClipboardItem({ 'image/png': blob })]);
    return true;
  } catch {
    return false;
  }
}

/** Keeps what a phone number is written with: digits, "+" and blanks. */
export function phoneTyped(text: string): string {
  return text.replace(/[^\d+ ]/g, '');
}

/**
 * Asks whether to send a settled bill on WhatsApp. Sending or skipping ends
 * it through `onDone`; a failure keeps it open with the number as typed.
 */
export function SendBillDialog({ order, phone, onDone }: { order: Order; phone: string; onDone: () => void }) {
  const t = useT();
  const { settings } = useSettings();
  const toast = useToast();
  const [number, setNumber] = useState(() => phoneTyped(phone || order.customerPhone || ''));
  const [sending, setSending] = useState(false);
  // Set at once: a second Enter before the next render must not open a second chat.
  const sendingRef = useRef(false);
  const imageOn = billImageOn(settings);
  const keys = pasteKeys();
  const problem = whatsappNumberProblem(number);
  const valid = problem === null;
  const { note, action } = useProblem(problem && t(problem), 'dialog-problem');

  const send = async () => {
    if (!valid || sendingRef.current) return;
    sendingRef.current = true;
    setSending(true);
    try {
      let picture: Uint8Array | null = null;
      let copied = false;
      if (imageOn) {
        picture = await drawBillImage(order, settings);
        copied = await copyPicture(picture);
      }
      const { path, linkError } = await sendBillOnWhatsApp(settings, order, number, picture);
      if (linkError === kOffline) toast(t('No internet: the bill went as text, without the online bill link'), 'error');
      else if (linkError) toast(t("Couldn't make the online bill link ({error}) — the bill went as text", { error: t(linkError) }), 'error');
      if (path) {
        toast(
          copied
            ? t('Bill image copied — press {keys} in the WhatsApp chat to attach it, then Send', { keys })
            : t('Attach the bill image: drag it from the folder into the WhatsApp chat, then Send'),
          'ok',
        );
      }
      onDone();
    } catch (error) {
      toast(t(errorText(error)), 'error');
      sendingRef.current = false;
      setSending(false);
    }
  };

  return (
    <Dialog
      title={t('Send bill {no} on WhatsApp?', { no: order.billNo ?? '' })}
      onClose={onDone}
      width="small"
      footer={
        <>
          {note}
          <Button variant="ghost" onClick={onDone} aria-keyshortcuts="Escape">
            {t('Skip')} <kbd>Esc</kbd>
          </Button>
          <Button variant="primary" {...action({ disabled: sending })} onClick={() => void send()}>
            {sending ? t('Opening WhatsApp…') : t('Send')}
          </Button>
        </>
      }
    >
      <Field label={t("Customer's WhatsApp number")}>
        <TextInput
          inputMode="tel"
          value={number}
          placeholder="98xxxxxxxx"
          onChange={(event) => setNumber(phoneTyped(event.target.value))}
        />
      </Field>
      <p className="dialog-text">
        {imageOn
          ? t('WhatsApp opens with the bill typed in and a picture of the bill copied — press {keys} in the chat to attach it, then Send.', { keys })
          : t('WhatsApp opens with the bill typed in — press Send there.')}
        {onlineBillOn(settings) ? ` ${t('It has a link to the bill online, as printed.')}` : ''}
        {feedbackOn(settings) ? ` ${t('The message asks the customer to rate their meal.')}` : ''}
      </p>
    </Dialog>
  );
}
