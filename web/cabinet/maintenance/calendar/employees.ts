// The people a schedule is made for: the company's mechanics and dispatchers.
import { roleLabels } from '../../../core/cabinet';
import type { Employee } from './editorModel';

interface UserRow {
  id?: string | number;
  name?: string | null;
  availableRoles?: readonly string[] | null;
}

const scheduled = ['mechanic', 'dispatcher'];
const byName = new Intl.Collator('ru-RU');

export function employeeOf(user: UserRow): Employee | null {
  if (user.id === undefined || user.id === null || user.id === '') return null;
  return {
    id: String(user.id),
    name: user.name?.trim() || String(user.id),
    roles: user.availableRoles ?? [],
  };
}

/** Mechanics and dispatchers by name, and `me` too when given and not among them. */
export function scheduledEmployees(users: readonly UserRow[], me?: UserRow | null): Employee[] {
  const list = users
    .map(employeeOf)
    .filter((e): e is Employee => e !== null && e.roles.some((role) => scheduled.includes(role)));
  const self = me ? employeeOf(me) : null;
  if (self && !list.some((e) => e.id === self.id)) {
    const known = users.map(employeeOf).find((e) => e?.id === self.id);
    list.push(known ?? self);
  }
  return list.sort((a, b) => byName.compare(a.name, b.name));
}

/** "Сергей Петров · Механик" */
export const employeeLabel = (employee: Employee) =>
  employee.roles.length > 0 ? `${employee.name} · ${roleLabels(employee.roles)}` : employee.name;
