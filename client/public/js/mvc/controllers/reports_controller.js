import { currentMonth, monthLabel } from "../views/shared/_helpers.js";
import { ApplicationController } from "./application_controller.js";
import { isMonth } from "../month.js";
import { spendingReport } from "../models/spending_report.js";
import { reportsBadMonth, reportsIndex } from "../views/reports/index.js";
import { spendingChartConfig, trendChartConfig } from "../views/reports/charts.js";

// The charting library (a script that sets the global `Chart`) loads with
// the first reports page rather than with the window.
let chartLibrary = null;
function loadChartLibrary() {
  chartLibrary ??= import("/assets/chart.umd.min.js").catch((error) => {
    console.warn("[reports] charting library not loaded:", error?.message ?? error);
  });
  return chartLibrary;
}

export class ReportsController extends ApplicationController {
  async index({ month } = {}) {
    const chosen = month === undefined ? currentMonth() : month;
    if (!isMonth(chosen)) {
      this.render(reportsBadMonth(chosen));
      this.#watchPicker();
      return;
    }
    const [report] = await Promise.all([spendingReport(chosen), loadChartLibrary()]);
    this.render(reportsIndex(report));
    this.#watchPicker();
    this.#drawCharts(report);
  }

  #watchPicker() {
    const picker = this.mainContent.querySelector("#report-month-picker");
    picker?.addEventListener("change", () =>
      this.navigate(`/reports?month=${encodeURIComponent(picker.value)}`),
    );
  }

  // Without the charting library the chart areas simply stay empty.
  #drawCharts(report) {
    const Chart = globalThis.Chart;
    if (typeof Chart !== "function") return;
    const spending = this.mainContent.querySelector("#spending-chart");
    if (spending && report.byCategory.length)
      new Chart(spending, spendingChartConfig(report.byCategory));
    const trend = this.mainContent.querySelector("#trend-chart");
    if (trend) {
      const labels = report.trend.map((t) => monthLabel(t.month));
      new Chart(
        trend,
        trendChartConfig(
          labels,
          report.trend.map((t) => t.total),
        ),
      );
    }
  }
}
