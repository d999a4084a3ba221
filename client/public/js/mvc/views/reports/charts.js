// Chart.js configurations of the reports page.

const tickFont = { family: "monospace", size: 11 };

function commonOptions() {
  return {
    responsive: true,
    maintainAspectRatio: false,
    plugins: { legend: { display: false } },
    scales: {
      x: { grid: { display: false }, ticks: { font: { ...tickFont } } },
      y: {
        grid: { color: "#e5e7eb" },
        ticks: { font: { ...tickFont }, callback: (value) => "$" + Number(value).toLocaleString() },
      },
    },
  };
}

// Categories largest first; the sort is stable, so ties keep their order.
export function spendingChartConfig(byCategory) {
  const sorted = [...byCategory].sort((a, b) => b.total - a.total);
  return {
    type: "bar",
    data: {
      labels: sorted.map((c) => c.name),
      datasets: [{ data: sorted.map((c) => c.total), backgroundColor: "#000000", borderWidth: 0 }],
    },
    options: commonOptions(),
  };
}

export function trendChartConfig(labels, totals) {
  return {
    type: "line",
    data: {
      labels,
      datasets: [
        {
          data: totals,
          borderColor: "#000000",
          backgroundColor: "rgba(0,0,0,0.08)",
          borderWidth: 2,
          pointBackgroundColor: "#000",
          fill: true,
          tension: 0,
        },
      ],
    },
    options: commonOptions(),
  };
}
