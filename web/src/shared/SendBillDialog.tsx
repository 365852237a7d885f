import { useRef, useState } from 'react';
import { api } from './api';
import { shellOpener } from './bridge';
import { errorText } from './errors';
import { useLanguage } from './i18n/language';
import type { Order } from './orders';
import { billImageName } from './print/layouts';
import { drawBillImage } from './print/raster';
import { useSettings, type Settings } from './settings';
import { Dialog } from './ui/Dialog';
import { Button, Field, TextInput } from './ui/controls';
import { useToast } from './ui/toast';
import { billMessage, openWhatsApp, whatsappNumber } from './whatsapp';

/** A picture of the bill goes with the message only when the restaurant chose it. */
export function billImageOn(settings: Settings): boolean {
  return settings.whatsapp_image === '1';
}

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

/**
 * Saves the picture (when there is one), opens the chat with the bill as text,
 * and shows the saved picture in its folder. Answers the picture's path.
 */
export async function sendBillOnWhatsApp(settings: Settings, order: Order, phone: string, picture: Uint8Array | null): Promise<string | null> {
  const path = picture ? await api.saveBillImage(picture, billImageName(order, settings)) : null;
  await openWhatsApp(phone, billMessage(order, settings, '', false));
  if (path) await shellOpener.reveal(path).catch(() => {});
  return path;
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
  const { t } = useLanguage();
  const { settings } = useSettings();
  const toast = useToast();
  const [number, setNumber] = useState(() => phoneTyped(phone || order.customerPhone || ''));
  const [sending, setSending] = useState(false);
  // Set at once: a second Enter before the next render must not open a second chat.
  const sendingRef = useRef(false);
  const imageOn = billImageOn(settings);
  const keys = pasteKeys();
  const valid = whatsappNumber(number) !== null;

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
      const path = await sendBillOnWhatsApp(settings, order, number, picture);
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
          <Button variant="ghost" onClick={onDone} aria-keyshortcuts="Escape">
            {t('Skip')} <kbd>Esc</kbd>
          </Button>
          <Button variant="primary" disabled={!valid || sending} onClick={() => void send()}>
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
      </p>
    </Dialog>
  );
}
