import { Plus, Printer as PrinterIcon, RefreshCw } from 'lucide-react';
import { useEffect, useState } from 'react';
import { api } from '../../shared/api';
import { useEventHub } from '../../shared/eventHub';
import { useT } from '../../shared/i18n/language';
import { openCashDrawer, printerPort, printLines } from '../../shared/printing';
import type { Printer } from '../../shared/records';
import { useFeatures } from '../../shared/settings';
import { useAction } from '../../shared/ui/action';
import { Button, Field, ListTable, Select } from '../../shared/ui/controls';
import { ChoiceSetting, SaveBar, SettingsCard, TextSetting, type SettingsForm } from './parts';
import { shownConnection, testPage } from './printers';
import { sections, valueOf } from './schema';
import { StationDialog } from './StationDialog';

/** The printers the system (CUPS) has; a failed list counts as none. */
function askInstalled(done: (list: string[]) => void) {
  api.listPrinters().then(
    (list) => done(Array.isArray(list) ? list : []),
    () => done([]),
  );
}

function MainPrinterCard({ settings }: { settings: SettingsForm }) {
  const t = useT();
  const run = useAction();
  const { kot } = useFeatures();
  const form = settings.form;
  const mode = shownConnection(form);
  const name = valueOf(form, 'printer_name');
  const [installed, setInstalled] = useState<string[] | null>(null);

  useEffect(() => {
    if (mode === 'usb') askInstalled(setInstalled);
  }, [mode]);

  // The test uses the choice shown, saved or not.
  const shown = { ...form, printer_type: mode };
  const usbWithoutName = mode === 'usb' && !name.trim();
  const gone = mode === 'usb' && installed !== null && name !== '' && !installed.includes(name);

  return (
    <SettingsCard title={t('Main printer (bills)')}>
      <ChoiceSetting
        settings={settings}
        name="printer_type"
        label={t('Connected by')}
        shown={mode}
        options={[
          ['usb', t('USB thermal printer (silent)')],
          ['lan', t('LAN / network thermal printer (silent)')],
          ['dialog', t('Normal print dialog (any printer)')],
        ]}
      />
      {mode === 'usb' ? (
        <>
          <div className="settings-row">
            <Field
              label={t('USB printer')}
              hint={
                gone
                  ? t('This printer is not installed on this computer any more.')
                  : t('Add the printer in the system\'s printer settings (CUPS) first — if it asks for a driver, choose "Raw" — then pick it here.')
              }
            >
              <Select value={name} onChange={(event) => settings.set('printer_name', event.target.value)}>
                <option value="">
                  {installed === null ? t('Loading…') : installed.length === 0 ? t('No printers installed') : t('Choose a printer')}
                </option>
                {gone ? <option value={name}>{name}</option> : null}
                {(installed ?? []).map((printer) => (
                  <option key={printer} value={printer}>
                    {printer}
                  </option>
                ))}
              </Select>
            </Field>
            <Button
              variant="ghost"
              title={t('Refresh list')}
              aria-label={t('Refresh list')}
              onClick={() => {
                setInstalled(null);
                askInstalled(setInstalled);
              }}
            >
              <RefreshCw size={16} aria-hidden />
            </Button>
          </div>
          <ChoiceSetting
            settings={settings}
            name="printer_status_check"
            label={t('Check printer before printing')}
            shown={valueOf(form, 'printer_status_check') === '0' ? '0' : '1'}
            options={[
              ['1', t('On — warn if offline or out of paper')],
              ['0', t('Off — always send the bill')],
            ]}
          />
        </>
      ) : null}
      {mode === 'lan' ? (
        <div className="settings-columns">
          <TextSetting
            settings={settings}
            name="printer_host"
            label={t('LAN printer IP')}
            hint={t("Printed on the printer's self-test page")}
            placeholder="192.168.1.100"
          />
          <TextSetting settings={settings} name="printer_port" label={t('Port')} type="number" />
        </div>
      ) : null}
      <div className="settings-columns">
        <ChoiceSetting
          settings={settings}
          name="paper_width"
          label={t('Paper width')}
          options={[
            ['48', t('80 mm (48 chars)')],
            ['32', t('58 mm (32 chars)')],
          ]}
        />
        {kot ? (
          <ChoiceSetting
            settings={settings}
            name="print_kot"
            label={t('Auto-print KOT')}
            shown={valueOf(form, 'print_kot') === '0' ? '0' : '1'}
            options={[
              ['1', t('Yes')],
              ['0', t('No')],
            ]}
          />
        ) : null}
      </div>
      <div className="settings-row">
        <Button
          disabled={usbWithoutName}
          onClick={() => run(() => printLines(testPage(valueOf(form, 'restaurant_name'), form.paper_width), shown), t('Test page sent'))}
        >
          <PrinterIcon size={16} aria-hidden /> {t('Test print')}
        </Button>
        {mode !== 'dialog' ? (
          <Button disabled={usbWithoutName} onClick={() => run(() => openCashDrawer(shown), t('Cash drawer opened'))}>
            {t('Open cash drawer')}
          </Button>
        ) : null}
      </div>
      <p className="settings-note">{t('Save settings after changing the printer. Test print uses the choice shown here.')}</p>
      <SaveBar settings={settings} keys={sections.printer} />
    </SettingsCard>
  );
}

function StationsCard() {
  const t = useT();
  const run = useAction();
  const { printers } = useEventHub();
  const [editing, setEditing] = useState<Printer | 'new' | null>(null);
  return (
    <SettingsCard
      title={t('Kitchen stations (KOT routing)')}
      tools={
        <Button onClick={() => setEditing('new')}>
          <Plus size={16} aria-hidden /> {t('Add')}
        </Button>
      }
    >
      <p className="settings-note">
        {t('Add Kitchen, Bar, Tandoor… then pick a station for each category in Menu. KOT lines print on their station; the rest on the main printer.')}
      </p>
      <ListTable
        head={[t('Station'), t('Printer'), '']}
        empty={t('No stations — all KOTs print on the main printer.')}
        rows={printers.map((station) => ({
          key: station.id,
          cells: [
            <button key="name" type="button" className="settings-link" onClick={() => setEditing(station)}>
              {station.name}
            </button>,
            `${station.host}:${station.port}`,
            <Button
              key="test"
              variant="ghost"
              aria-label={t('Test print {name}', { name: station.name })}
              onClick={() =>
                run(
                  () =>
                    api.printEscpos(station.host, printerPort(station.port), testPage(station.name, station.paperWidth), true, false, station.name),
                  t('Test page sent'),
                )
              }
            >
              {t('Test')}
            </Button>,
          ],
        }))}
      />
      {editing ? <StationDialog station={editing === 'new' ? undefined : editing} onClose={() => setEditing(null)} /> : null}
    </SettingsCard>
  );
}

export function PrintersTab({ settings }: { settings: SettingsForm }) {
  const { kot } = useFeatures();
  return (
    <div className="settings-cards">
      <MainPrinterCard settings={settings} />
      {kot ? <StationsCard /> : null}
    </div>
  );
}
