// The journal list's layout is the maintenance journals' shared one; its own rules come on top.
import shared from '../shared/journalList.module.css';
import own from './journal.module.css';

const styles: Record<string, string> = { ...shared, ...own };
export default styles;
