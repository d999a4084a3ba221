// Text, format and form helpers of the view kit, for controllers and views.
export {
  escape,
  formatCurrency,
  formatDate,
  currentMonth,
  monthLabel,
  badge,
  progressBar,
  formField,
  formInput,
  formSelect,
  formTextarea,
  currencyInput,
} from "slabkit";
