// Russian counted words: one plural rule for every "{n} лифт…" of the client.

/** The three forms of a counted word: for 1, for 2–4 and for 5 (лифт, лифта, лифтов). */
export type PluralForms = readonly [one: string, few: string, many: string];

/** The form of a word that goes with n: 21 лифт, 22 лифта, 11 лифтов, 25 лифтов. */
export function pluralForm(n: number, forms: PluralForms): string {
  const whole = Math.abs(Math.trunc(Number.isFinite(n) ? n : 0));
  const last = whole % 10;
  const lastTwo = whole % 100;
  if (last === 1 && lastTwo !== 11) return forms[0];
  if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14)) return forms[1];
  return forms[2];
}

/** The number and its word: "3 лифта". */
export function countLabel(n: number, forms: PluralForms): string {
  return `${n} ${pluralForm(n, forms)}`;
}
