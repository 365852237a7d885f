import { Download, Pencil, Plus } from 'lucide-react';
import { useState } from 'react';
import { api } from '../../shared/api';
import { saveCsv } from '../../shared/csv';
import { formatDateTime } from '../../shared/dates';
import { useLanguage } from '../../shared/i18n/language';
import { listOf } from '../../shared/newest';
import { useLoad } from '../../shared/useLoad';
import { Loaded } from '../../shared/ui/Loaded';
import { roleLabels } from '../../shared/permissions';
import { useSession } from '../../shared/session';
import { useFeatures } from '../../shared/settings';
import { useAction } from '../../shared/ui/action';
import { DateRangePicker } from '../../shared/ui/DateRangePicker';
import { Button, Card, ListTable, PageTitle, TabBar, tabPanelProps } from '../../shared/ui/controls';
import { useToast } from '../../shared/ui/toast';
import { StaffDialog } from './StaffDialog';
import {
  attendanceCells,
  attendanceHeader,
  isActive,
  onDutyIds,
  roleDescriptions,
  startRange,
  storedChangeCount,
  workedMinutes,
  workedParts,
} from './staff';
import type { AttendanceRow, User } from '../../shared/records';
import './staff.css';

type TabId = 'staff' | 'attendance';

interface Editing {
  person?: User;
  toPermissions: boolean;
}

/** The people who log in, their shifts, and what each may do. */
export function StaffScreen() {
  const { t, lang } = useLanguage();
  const run = useAction();
  const toast = useToast();
  const { user } = useSession();
  const { captain } = useFeatures();
  const [tab, setTab] = useState<TabId>('staff');
  const [range, setRange] = useState(startRange);
  const [editing, setEditing] = useState<Editing | null>(null);
  const loaded = useLoad(`${range.from}|${range.to}`, async () => {
    const [users, rows] = await Promise.all([api.listUsers(), api.listAttendance(range.from, range.to)]);
    return { users: listOf<User>(users), rows: listOf<AttendanceRow>(rows) };
  });
  const load = loaded.reload;
  const users = loaded.data?.users;
  const rows = loaded.data?.rows ?? [];

  const onDuty = onDutyIds(rows);
  const editorIsOwner = user?.role === 'owner';
  const worked = (minutes: number) => {
    const parts = workedParts(minutes);
    return 'h' in parts ? t('{h}h {m}m', parts) : t('{m}m', parts);
  };

  const exportAttendance = () =>
    run(() => saveCsv(`attendance-${range.from}-to-${range.to}`, attendanceHeader, attendanceCells(rows)), t('Saved to Documents/Lumvaro Exports'));

  // The toast says what the program did, not what the card showed before the click.
  const checkInOut = async (person: User) => {
    const answer = await run(() => api.checkInOut(person.id));
    if (answer === undefined) return;
    toast(answer === 'out' ? t('{name} checked out', { name: person.name }) : t('{name} checked in', { name: person.name }), 'ok');
    await load();
  };

  return (
    <div className="staff">
      <PageTitle title={t('Staff')}>
        {tab === 'staff' ? (
          <Button
            variant="primary"
            data-new=""
            title="Alt+N"
            aria-keyshortcuts="Alt+N"
            onClick={() => setEditing({ toPermissions: false })}
          >
            <Plus size={16} aria-hidden />
            {t('Add staff')}
          </Button>
        ) : (
          <>
            <DateRangePicker from={range.from} to={range.to} onChange={(from, to) => setRange({ from, to })} align="right" />
            <Button onClick={exportAttendance}>
              <Download size={16} aria-hidden />
              {t('Export')}
            </Button>
          </>
        )}
      </PageTitle>
      <TabBar<TabId>
        tabs={[
          { id: 'staff', label: t('Staff & roles') },
          { id: 'attendance', label: t('Attendance') },
        ]}
        active={tab}
        onChange={setTab}
        panelId="staff-panel"
      />
      <Loaded load={loaded}>{() => null}</Loaded>
      {tab === 'staff' ? (
        <div className="staff-cards" {...tabPanelProps('staff-panel', tab)}>
          {(users ?? []).map((person) => {
            const active = isActive(person);
            const changed = storedChangeCount(person.permissions);
            const headingId = `staff-person-${person.id}`;
            return (
              <Card key={person.id} className={active ? 'staff-card' : 'staff-card staff-card-inactive'} role="region" aria-labelledby={headingId}>
                <div className="staff-card-head">
                  <div>
                    <h2 id={headingId} className="staff-name">
                      <button type="button" className="name-button" onClick={() => setEditing({ person, toPermissions: false })}>
                        {person.name}
                      </button>
                    </h2>
                    <div className="staff-role">
                      {t(roleLabels[person.role])}
                      {active ? null : ` · ${t('inactive')}`}
                    </div>
                  </div>
                  {onDuty.has(person.id) ? <span className="staff-badge">{t('On duty')}</span> : null}
                  <Button
                    variant="ghost"
                    className="staff-icon"
                    aria-label={t('Edit {name}', { name: person.name })}
                    title={t('Edit')}
                    onClick={() => setEditing({ person, toPermissions: false })}
                  >
                    <Pencil size={16} aria-hidden />
                  </Button>
                </div>
                <p className="staff-desc">{t(roleDescriptions[person.role])}</p>
                {person.role === 'owner' ? null : (
                  <Button
                    className={changed > 0 ? 'staff-perm-button staff-perm-button-changed' : 'staff-perm-button'}
                    onClick={() => setEditing({ person, toPermissions: true })}
                  >
                    {editorIsOwner ? t('Edit permissions') : t('View permissions')}
                    {changed > 0 ? ` · ${t('{n} changed', { n: changed })}` : null}
                  </Button>
                )}
                {person.role === 'captain' && !captain ? (
                  <p className="staff-warning">{t("Captain app is off — this person can't sign in. Turn it on in Settings → Restaurant.")}</p>
                ) : null}
                <div className="staff-card-foot">
                  <span>{t('{time} this period', { time: worked(workedMinutes(rows, person.id)) })}</span>
                  {active ? (
                    <Button variant={onDuty.has(person.id) ? 'secondary' : 'success'} onClick={() => checkInOut(person)}>
                      {onDuty.has(person.id) ? t('Check out') : t('Check in')}
                    </Button>
                  ) : null}
                </div>
              </Card>
            );
          })}
        </div>
      ) : (
        <Card className="staff-attendance" {...tabPanelProps('staff-panel', tab)}>
          <ListTable
            head={[t('Name'), t('Role'), t('Check in'), t('Check out'), { label: t('Hours'), right: true }]}
            empty={t('No attendance in this period')}
            rows={rows.map((row) => ({
              key: row.id,
              cells: [
                <strong key="name">{row.name}</strong>,
                t(roleLabels[row.role] ?? row.role),
                formatDateTime(row.checkIn, lang),
                row.checkOut ? formatDateTime(row.checkOut, lang) : (
                  <span key="duty" className="staff-on-duty">
                    {t('On duty')}
                  </span>
                ),
                worked(row.minutes),
              ],
            }))}
          />
        </Card>
      )}
      {editing ? (
        <StaffDialog person={editing.person} toPermissions={editing.toPermissions} onDone={load} onClose={() => setEditing(null)} />
      ) : null}
    </div>
  );
}
