import { useEffect, useState } from 'react';
import { api } from '../../../shared/api';
import { errorText } from '../../../shared/errors';
import { useLanguage } from '../../../shared/i18n/language';
import { printLine } from '../../../shared/print/layouts';
import { printLines } from '../../../shared/printing';
import { useSettings } from '../../../shared/settings';
import { Button, Field, Select, TextInput } from '../../../shared/ui/controls';
import { useToast } from '../../../shared/ui/toast';
import type { Message } from '../continue';
import { printerWrites, type PrinterForm } from '../wizard';
import { StepHead, ChoiceCard, type StepProps } from './parts';

export function PrinterStep({ state, dispatch, onError }: StepProps & { onError: (error: Message | null) => void }) {
  const t = useLanguage().t;
  const toast = useToast();
  const { settings } = useSettings();
  const p = state.printer;
  const [printers, setPrinters] = useState<string[] | null>(null);
  const set = (patch: Partial<PrinterForm>) => dispatch({ type: 'printerEdited', patch });

  useEffect(() => {
    if (p.type !== 'usb' || printers !== null) return;
    let live = true;
    api.listPrinters().then(
      (list) => live && setPrinters(list ?? []),
      () => live && setPrinters([]),
    );
    return () => {
      live = false;
    };
  }, [p.type, printers]);

  const testPage = async () => {
    onError(null);
    const width = p.width === '32' ? 32 : 48;
    const lines = [
      printLine(state.details.restaurant_name || 'Lumvaro', { center: true, bold: true, large: true }),
      printLine('Printer is working!', { center: true }),
      printLine('-'.repeat(width)),
    ];
    try {
      await printLines(lines, { ...settings, ...printerWrites(p) });
      toast(t('Test page sent'), 'ok');
    } catch (error) {
      onError({ text: errorText(error) });
    }
  };

  return (
    <section>
      <StepHead
        title={t('Connect your bill printer')}
        text={t('USB and network (LAN) thermal printers both print silently. Kitchen printers for KOT can be added later in Settings.')}
      />
      <div className="wizard-choices">
        <ChoiceCard on={p.type === 'usb'} title={t('USB thermal printer')} text={t('Plugged into this computer.')} onPick={() => set({ type: 'usb' })} />
        <ChoiceCard
          on={p.type === 'lan'}
          title={t('Network thermal printer')}
          text={t('Connected to the router (LAN).')}
          onPick={() => set({ type: 'lan', host: p.host || '192.168.1.100' })}
        />
        <ChoiceCard on={p.type === 'dialog'} title={t('Print dialog')} text={t('Any other printer.')} onPick={() => set({ type: 'dialog' })} />
      </div>
      <div className="wizard-fields wizard-narrow">
        {p.type === 'usb' ? (
          <div className="wizard-row wizard-row-end">
            <Field label={t('USB printer')} hint={t('Add the printer in the system\'s printer settings (CUPS) first — if it asks for a driver, choose "Raw" — then pick it here.')}>
              <Select value={p.name} onChange={(e) => set({ name: e.target.value })}>
                <option value="">{printers === null ? t('Loading…') : printers.length === 0 ? t('No printers installed') : t('Choose a printer')}</option>
                {(printers ?? []).map((name) => (
                  <option key={name} value={name}>
                    {name}
                  </option>
                ))}
              </Select>
            </Field>
            <Button onClick={() => setPrinters(null)}>{t('Refresh list')}</Button>
          </div>
        ) : null}
        {p.type === 'lan' ? (
          <div className="wizard-row">
            <Field label={t('Printer IP address')} hint={t("Printed on the printer's self-test page")}>
              <TextInput value={p.host} onChange={(e) => set({ host: e.target.value })} />
            </Field>
            <Field label={t('Port')}>
              <TextInput value={p.port} inputMode="numeric" width={110} onChange={(e) => set({ port: e.target.value })} />
            </Field>
          </div>
        ) : null}
        <Field label={t('Paper width')}>
          <Select value={p.width} onChange={(e) => set({ width: e.target.value })}>
            <option value="48">{t('80 mm (most common)')}</option>
            <option value="32">{t('58 mm (small)')}</option>
          </Select>
        </Field>
        <div>
          <Button onClick={() => void testPage()}>{t('Print a test page')}</Button>
        </div>
      </div>
    </section>
  );
}
