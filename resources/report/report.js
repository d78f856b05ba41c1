// Shared by the report templates. Every text of the record is set with
// textContent, never parsed as markup; pictures are created before
// populateIssuesList returns, so the app's wait for them sees them all.
'use strict';

var Report = (function () {
  function text(value) {
    return typeof value === 'string' ? value : '';
  }

  function el(tag, className, content) {
    var node = document.createElement(tag);
    if (className)
      node.className = className;
    if (content !== undefined && content !== null)
      node.textContent = text(content);
    return node;
  }

  function append(parent, child) {
    if (child)
      parent.appendChild(child);
    return child;
  }

  // Pixels a point of the prepared pictures, as the app tells the page beside the record.
  function pictureScale() {
    var scale = typeof plumbrookPictureScale === 'number' ? plumbrookPictureScale : 1;
    return isFinite(scale) && scale > 0 ? scale : 1;
  }

  // An image for a file URL of the record, its source not given yet; none without one.
  // A picture that fails to load is hidden rather than shown broken.
  function image(url, className, alt) {
    if (typeof url !== 'string' || url === '')
      return null;
    var img = el('img', className);
    img.alt = text(alt);
    img.decoding = 'sync';
    img.loading = 'eager';
    img.addEventListener('error', function () { img.classList.add('missing'); });
    return img;
  }

  // A picture the page loads from a file URL of the record; none without one. A picture
  // prepared with several pixels a point is given as of that density: the page lays it out at
  // its size in points, within the template's limits, and the print keeps every pixel.
  function picture(url, className, alt) {
    var img = image(url, className, alt);
    if (!img)
      return null;
    var scale = pictureScale();
    if (scale === 1)
      img.src = url;
    else // a comma or space would end the address in a source set
      img.srcset = url.replace(/,/g, '%2C').replace(/\s/g, '%20') + ' ' + scale + 'x';
    return img;
  }

  // The tallest a report photograph prints, in points: well inside the printable height of an
  // A4 page (about 714 points), with room left for the issue's heading above it.
  var photoMaxHeight = 600;

  // A report photograph in a frame of its own: the prepared file prints at its size in points
  // (its pixels over the picture scale), so a picture prepared at the report's picture size
  // prints at that size, scaled down only to fit the page's height (and the column's width, by
  // the template's max-width).
  // The frame is an inline block that avoids page breaks: Chromium pushes it to the next page
  // whole, where it would slice a flex or grid item, or a picture of its own, across the break.
  // Photographs size themselves here, so they are loaded plainly: a source set costs Chromium
  // more for each picture, and a report may hold a hundred photographs.
  function photo(url, className, alt) {
    var img = image(url, className, alt);
    if (!img)
      return null;
    var frame = el('figure', 'shot');
    frame.appendChild(img);
    img.addEventListener('error', function () { frame.classList.add('missing'); });
    img.addEventListener('load', function () {
      var width = img.naturalWidth / pictureScale(), height = img.naturalHeight / pictureScale();
      if (!(width > 0 && height > 0))
        return;
      var fit = Math.min(1, photoMaxHeight / height);
      img.style.width = (width * fit) + 'pt';
      img.style.aspectRatio = 'auto ' + width + ' / ' + height;
    });
    img.src = url;
    return frame;
  }

  // The issue's photographs, each whole on one page; none when it has no photograph to show.
  function photoStrip(issue, alt) {
    var shown = photos(issue);
    if (!shown.length)
      return null;
    var strip = el('div', 'photos');
    shown.forEach(function (shot) {
      append(strip, photo(shot.location, 'photo', alt));
    });
    return strip;
  }

  // The longest side of a report photograph, in points.
  function imageSize(report) {
    var size = Number(report.imageSize);
    return isFinite(size) && size > 0 ? size : 200;
  }

  // Label/value pairs of the project that are present, in reading order.
  function projectDetails(report) {
    var rows = [];
    function add(label, value) {
      if (text(value) !== '')
        rows.push({ label: label, value: text(value) });
    }
    add(text(report.preparedForLabel) || 'Prepared for', report.clientName);
    add('Location', report.location);
    add('Date', report.projectDate);
    return rows;
  }

  function issues(report) {
    return Array.isArray(report.issues) ? report.issues : [];
  }

  // The photographs the page can show: one without a file has nothing to print.
  function photos(issue) {
    if (!Array.isArray(issue.images))
      return [];
    return issue.images.filter(function (photo) { return photo && text(photo.location) !== ''; });
  }

  function setTitle(report) {
    document.title = text(report.projectName) || 'Report';
  }

  return {
    text: text,
    el: el,
    append: append,
    picture: picture,
    photo: photo,
    photoStrip: photoStrip,
    imageSize: imageSize,
    projectDetails: projectDetails,
    issues: issues,
    photos: photos,
    setTitle: setTitle,
  };
})();
