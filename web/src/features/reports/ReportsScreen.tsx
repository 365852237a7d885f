import { Download, FileSpreadsheet, Printer } from 'lucide-react';
import { useMemo, useState } from 'react';
import { api } from '../../shared/api';
import { saveCsv } from '../../shared/csv';
import { useT } from '../../shared/i18n/language';
import { listOf } from '../../shared/newest';
import { salesReportLines } from '../../shared/print/layouts';
import { printLines } from '../../shared/printing';
import { useFeatures, useSettings } from '../../shared/settings';
import { useAction } from '../../shared/ui/action';
import { DateRangePicker } from '../../shared/ui/DateRangePicker';
import { Loaded as LoadedView } from '../../shared/ui/Loaded';
import { useLoad } from '../../shared/useLoad';
import { Button, PageTitle, TabBar, type Tab, tabPanelProps } from '../../shared/ui/controls';
import { AccountantExport } from './AccountantExport';
import { FeedbackReport } from './FeedbackReport';
import { presetOf, presetRange, reportPresets, type Period } from './period';
import { auditEntry, csvName, filterAudit, showsGst, tabCsv, type AuditFilterId, type TabId } from './report';
import { AuditTab, GstTab, ItemsTab, ProfitTab, SalesTab, StaffTab, TablesTab } from './tabs';
import type { AuditRow, SalesReport } from '../../shared/records';
import './reports.css';

/** The sales tabs and the customers' ratings, which come from the online service instead. */
type ScreenTab = TabId | 'feedback';

interface Loaded {
  period: Period;
  report: SalesReport;
  audit: AuditRow[];
  /** Entries of the period past the ones loaded, and every entry's action counted. */
  auditMore: number;
  auditCounts: Readonly<Record<string, number>>;
}

/** The newest audit entries the Audit tab shows; the CSV export takes them all. */
export const kAuditShown = 500;

/** The sales of any period with its breakdowns, printed, saved as CSV or exported for the accountant. */
export function ReportsScreen() {
  const t = useT();
  const run = useAction();
  const { settings } = useSettings();
  const features = useFeatures();
  const [period, setPeriod] = useState<Period>(() => presetRange('today'));
  const [tab, setTab] = useState<ScreenTab>('sales');
  const [filter, setFilter] = useState<AuditFilterId>('all');
  const [exporting, setExporting] = useState(false);
  // An answer for a period no longer chosen is never shown under this one's name.
  const answer = useLoad(`${period.from}|${period.to}`, async (): Promise<Loaded> => {
    const [report, audit] = await Promise.all([api.salesReport(period.from, period.to), api.listAudit(period.from, period.to, kAuditShown)]);
    return {
      period,
      report,
      audit: listOf(audit?.rows).map(auditEntry),
      auditMore: audit?.more ?? 0,
      auditCounts: audit?.counts ?? {},
    };
  });
  const loaded = answer.data ?? null;
  const report = loaded?.report ?? null;
  const gst = report ? showsGst(settings, report) : features.gst;
  const tabs = useMemo(() => {
    const list: Tab<ScreenTab>[] = [
      { id: 'sales', label: t('Sales') },
      { id: 'items', label: t('Items') },
      { id: 'tables', label: t('Tables') },
    ];
    if (gst) list.push({ id: 'gst', label: t('GST') });
    list.push({ id: 'staff', label: t('Staff') }, { id: 'profit', label: t('Profit') }, { id: 'audit', label: t('Audit'), count: loaded ? loaded.audit.length + loaded.auditMore : 0 });
    list.push({ id: 'feedback', label: t('Feedback') });
    return list;
  }, [t, gst, loaded]);
  const shownTab = tabs.some((x) => x.id === tab) ? tab : 'sales';
  const preset = presetOf(period);

  const exportCsv = async () => {
    // The Feedback tab has an export of its own.
    if (!loaded || shownTab === 'feedback') return;
    await run(async () => {
      // The tab shows the newest entries; the file holds every one of the period.
      const audit =
        shownTab === 'audit' && loaded.auditMore > 0
          ? listOf((await api.listAudit(loaded.period.from, loaded.period.to, loaded.audit.length + loaded.auditMore))?.rows).map(auditEntry)
          : loaded.audit;
      const { kind, header, rows } = tabCsv(shownTab, loaded.report, filterAudit(audit, filter));
      return saveCsv(csvName(kind, loaded.period), header, rows);
    }, t('Saved to Documents/Lumvaro Exports'));
  };
  const print = async () => {
    if (!loaded) return;
    const { report: printed, period: of } = loaded;
    await run(() => printLines(salesReportLines(printed, of.from, of.to, settings), settings), t('Sent to printer'));
  };

  return (
    <div className="reports">
      <PageTitle title={t('Reports')}>
        <Button onClick={exportCsv} disabled={!loaded || shownTab === 'feedback'}>
          <Download size={16} aria-hidden />
          {t('Export CSV')}
        </Button>
        <Button onClick={() => setExporting(true)}>
          <FileSpreadsheet size={16} aria-hidden />
          {t('For accountant')}
        </Button>
        {loaded ? (
          <Button variant="primary" onClick={print}>
            <Printer size={16} aria-hidden />
            {t('Print')}
          </Button>
        ) : null}
      </PageTitle>
      <div className="reports-period" role="group" aria-label={t('Period')}>
        {reportPresets.map(({ id, label }) => (
          <button
            key={id}
            type="button"
            className={`reports-filter${preset === id ? ' reports-filter-on' : ''}`}
            aria-pressed={preset === id}
            onClick={() => setPeriod(presetRange(id))}
          >
            {t(label)}
          </button>
        ))}
        <DateRangePicker from={period.from} to={period.to} onChange={(from, to) => setPeriod({ from, to })} />
      </div>
      <TabBar tabs={tabs} active={shownTab} onChange={setTab} panelId="reports-panel" />
      <div className="reports-body" {...tabPanelProps('reports-panel', shownTab)}>
        {shownTab === 'feedback' ? (
          <FeedbackReport from={period.from} to={period.to} />
        ) : !report ? (
          <LoadedView load={answer}>{() => null}</LoadedView>
        ) : shownTab === 'sales' ? (
          <SalesTab report={report} gst={gst} />
        ) : shownTab === 'items' ? (
          <ItemsTab report={report} />
        ) : shownTab === 'tables' ? (
          <TablesTab report={report} />
        ) : shownTab === 'gst' ? (
          <GstTab report={report} />
        ) : shownTab === 'staff' ? (
          <StaffTab report={report} captain={features.captain} />
        ) : shownTab === 'profit' ? (
          <ProfitTab report={report} />
        ) : (
          <AuditTab rows={loaded?.audit ?? []} more={loaded?.auditMore ?? 0} counts={loaded?.auditCounts ?? {}} filter={filter} onFilter={setFilter} />
        )}
      </div>
      {exporting ? <AccountantExport from={period.from} to={period.to} onClose={() => setExporting(false)} /> : null}
    </div>
  );
}
